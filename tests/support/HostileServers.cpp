#include "HostileServers.h"

#include <stdlib.h>

#include <cstdio>
#include <limits>
#include <map>
#include <mutex>
#include <thread>

#include "WaitFor.h"
#include "answer/AnswerLookup.h"

namespace tavelo::test {
namespace {

using namespace std::chrono_literals;

// The answer every server offers, as the service would send it.
const std::string kAnswerJson =
    R"({"data":[{"value":{"answer":")" + std::string(kHostileAnswer) + R"("}}]})";

// A valid JSON reply that holds the answer beside an array nested `depth` deep.
std::string DeeplyNestedReply(std::size_t depth) {
    return R"({"data":[{"value":{"answer":"hostile answer","more":)" + std::string(depth, '[') +
           std::string(depth, ']') + "}}]}";
}

std::vector<std::pair<std::string, std::string>> ManyHeaderLines(std::size_t count) {
    std::vector<std::pair<std::string, std::string>> headers;
    for (std::size_t i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "X-Filler-%05zu", i);
        headers.emplace_back(name, "v");
    }
    return headers;
}

}  // namespace

HostileServers::HostileServers()
    : stalling_(std::make_unique<LoopbackListener>(
          [](LoopbackConnection& connection) { connection.HoldUntilClosed(); })) {
    WriteFileBytes(files_ / "answer.json", kAnswerJson);
    plainHttp_.SetReply({.body = kAnswerJson});
    service_.SetHandler([this](const RecordedRequest& request) { return ReplyFor(request); });

    rows_ = {
        {"one_byte_per_second", service_.Url(), "under 1 byte/s for 5 s"},
        {"chunked_body_never_ends", service_.Url(), "whole exchange 20 s"},
        {"body_of_100_mb", service_.Url(), "body cap 8 MiB"},
        {"header_line_of_1_mb", service_.Url(), "header line 100 KiB"},
        {"ten_thousand_header_lines", service_.Url(), "response head 300 KiB", true},
        {"redirect_loop", service_.Url(), "10 redirects"},
        {"redirect_to_file", service_.Url(), "http and https only"},
        {"redirect_to_plain_http", service_.Url(), "https only from https"},
        {"tls_handshake_stalls", "https://127.0.0.1:" + std::to_string(stalling_->Port()),
         "connecting 5 s"},
        {"reset_mid_body", service_.Url(), "failed transfer"},
        {"json_nested_100000_deep", service_.Url(), "JSON nesting 1000"},
    };
}

HostileServers::~HostileServers() = default;

TestReply HostileServers::ReplyFor(const RecordedRequest& request) const {
    const std::string row = LookupQuestion(request);
    if (row == "one_byte_per_second") {
        return {.bodyStart = kAnswerJson, .trickleDelay = 1s};
    }
    if (row == "chunked_body_never_ends") {
        return {.bodyStart = kAnswerJson,
                .body = " ",
                .bodyRepeat = std::numeric_limits<std::size_t>::max(),
                .framing = TestReply::Framing::kChunked,
                .trickleDelay = 100ms};
    }
    if (row == "body_of_100_mb") {
        // No length announced: the client has to count.
        return {.bodyStart = kAnswerJson,
                .body = std::string(1 << 20, ' '),
                .bodyRepeat = 100,
                .framing = TestReply::Framing::kUntilClose};
    }
    if (row == "header_line_of_1_mb") {
        return {.headers = {{"X-Filler", std::string(1 << 20, 'a')}}, .body = kAnswerJson};
    }
    if (row == "ten_thousand_header_lines") {
        return {.headers = ManyHeaderLines(10'000), .body = kAnswerJson};
    }
    if (row == "redirect_loop") {
        return TestReply::Redirect(service_.Url(request.target));
    }
    if (row == "redirect_to_file") {
        return TestReply::Redirect("file://" + (files_ / "answer.json").string());
    }
    if (row == "redirect_to_plain_http") {
        return TestReply::Redirect(plainHttp_.Url(request.target));
    }
    if (row == "reset_mid_body") {
        // The whole answer arrives before the reset.
        return {.bodyStart = kAnswerJson,
                .body = std::string(1000, ' '),
                .closeAfterBodyBytes = kAnswerJson.size() + 10,
                .resetAtCut = true};
    }
    if (row == "json_nested_100000_deep") {
        return {.body = DeeplyNestedReply(100'000)};
    }
    return {.status = 404};
}

std::vector<HostileOutcome> HostileServers::Run(const std::vector<std::size_t>& rows,
                                                std::chrono::seconds patience) const {
    using Clock = std::chrono::steady_clock;
    std::vector<HostileOutcome> outcomes(rows.size());
    std::map<std::string, std::vector<std::size_t>> groups;  // service address -> places in rows
    for (std::size_t i = 0; i < rows.size(); ++i) {
        groups[rows_.at(rows[i]).serviceUrl].push_back(i);
    }
    for (const auto& [serviceUrl, places] : groups) {
        // Set while no lookup runs: workers read the environment.
        setenv("TAVELO_ANSWER_URL", serviceUrl.c_str(), 1);
        std::mutex mutex;
        std::map<std::size_t, Clock::time_point> ended;
        std::vector<std::shared_ptr<AnswerSlot>> slots;
        std::vector<std::thread> workers;
        const Clock::time_point start = Clock::now();
        for (const std::size_t place : places) {
            auto slot = std::make_shared<AnswerSlot>();
            slot->SetNotifier([&mutex, &ended, place] {
                std::lock_guard lock(mutex);
                ended.emplace(place, Clock::now());
            });
            slots.push_back(slot);
            workers.emplace_back(AnswerWorker, slot, Text(rows_.at(rows[place]).name), Text());
        }
        WaitFor(
            [&] {
                std::lock_guard lock(mutex);
                return ended.size() == places.size();
            },
            patience);
        for (std::size_t i = 0; i < places.size(); ++i) {
            HostileOutcome& outcome = outcomes[places[i]];
            std::lock_guard lock(mutex);
            if (const auto end = ended.find(places[i]); end != ended.end()) {
                outcome.returned = true;
                outcome.seconds = end->second - start;
                outcome.reply = slots[i]->Take().value_or("");
            }
        }
        // A lookup that has not returned by now is held by its server; joining waits for it
        // (the test's own time-out is the last guard).
        for (std::thread& worker : workers) {
            worker.join();
        }
        unsetenv("TAVELO_ANSWER_URL");
    }
    return outcomes;
}

}  // namespace tavelo::test
