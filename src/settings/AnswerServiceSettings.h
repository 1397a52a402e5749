// Which answer service the bot asks: section "answer" of the settings file, edited by hand.
//
//     [answer]
//     url=http://127.0.0.1:8080/v1
//     model=qwen2.5-1.5b-instruct
//     key=
//
// An empty or missing "url" means the built-in service. Read anew at every lookup (on the
// lookup's worker thread); nothing is cached, and section "pz" is never touched.
#pragma once

#include <string_view>

#include "text/Text.h"

namespace tavelo {

constexpr std::string_view kAnswerSection = "answer";
constexpr std::string_view kAnswerUrlKey = "url";
constexpr std::string_view kAnswerModelKey = "model";
constexpr std::string_view kAnswerKeyKey = "key";

struct AnswerServiceSettings {
    Text url;    // base address of an OpenAI-compatible service; empty: the built-in one
    Text model;  // sent as it is
    Text key;    // sent as "Authorization: Bearer ..." when not empty
};

// The three values as the settings file holds them now; empty texts for anything missing.
AnswerServiceSettings ReadAnswerServiceSettings();

// True when the settings file holds a non-empty "key" in section "answer".
bool SettingsFileHoldsKey();

}  // namespace tavelo
