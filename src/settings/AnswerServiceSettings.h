// Which answer service the bot asks: section "answer" of the settings file, edited by hand or
// saved from the settings window (WriteAnswerServiceSettings; the key through answer/ServiceKey).
//
//     [answer]
//     url=http://127.0.0.1:8080/v1
//     model=qwen2.5-1.5b-instruct
//     key=
//     timeout=60
//
// An empty or missing "url" means the built-in service. "timeout", 1 to 300, is the time-out
// of the exchange in seconds: a model computes its whole answer before it sends any of it,
// which can take longer than the usual limits allow; missing or anything else keeps them.
// Read anew at every lookup (on the lookup's worker thread); nothing is cached, and section
// "pz" is never touched.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "text/Text.h"

namespace tavelo {

constexpr std::string_view kAnswerSection = "answer";
constexpr std::string_view kAnswerUrlKey = "url";
constexpr std::string_view kAnswerModelKey = "model";
constexpr std::string_view kAnswerKeyKey = "key";
constexpr std::string_view kAnswerTimeoutKey = "timeout";
constexpr int kLongestAnswerTimeoutSeconds = 300;

struct AnswerServiceSettings {
    Text url;    // base address of an OpenAI-compatible service; empty: the built-in one
    Text model;  // sent as it is
    Text key;    // sent as "Authorization: Bearer ..." when not empty
    std::int32_t timeoutMs = 0;  // limit of each phase of the exchange; 0: the usual one
};

// A "timeout" value, whole seconds from 1 to kLongestAnswerTimeoutSeconds, in milliseconds;
// nothing for any other text.
std::optional<std::int32_t> ParseAnswerTimeout(std::string_view seconds);

// The values as the settings file holds them now; empty texts and the usual time-out for
// anything missing.
AnswerServiceSettings ReadAnswerServiceSettings();

// True when the settings file holds a non-empty "key" in section "answer".
bool SettingsFileHoldsKey();

// Writes "url", "model" and "timeout" (whole seconds; empty when timeoutMs is 0) into section
// "answer" with the private-profile writer, keeping every other line of the file; never
// writes "key". Keeps the file readable by its owner only when it holds a key. False when a
// value could not be written.
bool WriteAnswerServiceSettings(const AnswerServiceSettings& settings);

}  // namespace tavelo
