/*
 * Sets up local servers that misbehave and runs the answer lookup against them. The constructor
 * writes the answer file, points the https service at ReplyFor, and fills rows_ with one row per
 * misbehaviour. ReplyFor picks the misbehaviour from the question that a request carries, and each
 * row's name is that question. Run groups the chosen rows by service address, sets
 * TAVELO_ANSWER_URL for each group, starts one AnswerWorker thread per row, and records when each
 * worker's notifier fires in a map shared with those threads. RequestsFor and BodyBytesSentFor
 * match recorded requests to a row by its name afterwards.
 */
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
    // Only the brackets grow with depth: depth 3 gives "more":[[[]]]. The reply stays valid JSON
    // at any depth, and 100000 makes about 200 KB of brackets.
    return R"({"data":[{"value":{"answer":"hostile answer","more":)" + std::string(depth, '[') +
           std::string(depth, ']') + "}}]}";
}

std::vector<std::pair<std::string, std::string>> ManyHeaderLines(std::size_t count) {
    std::vector<std::pair<std::string, std::string>> headers;
    for (std::size_t i = 0; i < count; ++i) {
        char name[32];
        // The names are zero-padded to five digits, so each line is the same size: 14 name bytes,
        // ": v" and CRLF make 19, and 10,000 lines make about 190 KB.
        std::snprintf(name, sizeof name, "X-Filler-%05zu", i);
        headers.emplace_back(name, "v");
    }
    return headers;
}

}  // namespace

// ftpConnections_ is declared before ftp_, so the counter already exists when the lambda copies
// its pointer; that declaration order must be kept.
HostileServers::HostileServers()
    : stalling_(std::make_unique<LoopbackListener>(
          [](LoopbackConnection& connection) { connection.HoldUntilClosed(); })),
      ftp_(std::make_unique<LoopbackListener>(
          [count = ftpConnections_](LoopbackConnection&) { ++*count; })) {
    WriteFileBytes(files_ / "answer.json", kAnswerJson);
    // The plain-http server answers every request with the answer, so following a redirect there
    // would yield it.
    plainHttp_.SetReply({.body = kAnswerJson});
    // ReplyFor runs on the listener's threads and reads service_, plainHttp_, ftp_ and files_,
    // which are all set up by this point.
    service_.SetHandler([this](const RecordedRequest& request) { return ReplyFor(request); });

    // Halfway between a limit of 5 s (and libcurl's second to notice a stall) and the
    // whole-exchange limit of 20 s.
    constexpr double kBeforeTheWholeExchangeLimit = 12.5;
    // The body cap, and what the loopback socket's buffers and libcurl's hold beyond it.
    constexpr std::size_t kBodyCapAndBuffers = 32u << 20;
    // Each row's name is also the question its lookup sends, which is how ReplyFor and RequestsFor
    // tell rows apart. Fields left out keep the HostileRow defaults: one request, answer not
    // taken, time and body bytes not checked. redirect_loop expects 11 requests, the first one
    // plus 10 followed redirects. tls_handshake_stalls expects none, because its connections go to
    // stalling_, which never completes a handshake.
    rows_ = {
        {.name = "half_a_byte_per_second",
         .serviceUrl = service_.Url(),
         .bound = "under 1 byte/s for 5 s",
         .endedWithinSeconds = kBeforeTheWholeExchangeLimit},
        // Ten bytes a second keep every phase alive.
        {.name = "chunked_body_never_ends",
         .serviceUrl = service_.Url(),
         .bound = "whole exchange 20 s"},
        {.name = "body_of_100_mb",
         .serviceUrl = service_.Url(),
         .bound = "body cap 8 MiB",
         .bodyBytesSentAtMost = kBodyCapAndBuffers},
        {.name = "header_line_of_1_mb_libcurl_default",
         .serviceUrl = service_.Url(),
         .bound = "libcurl's header line 100 KiB"},
        {.name = "ten_thousand_header_lines_libcurl_default",
         .serviceUrl = service_.Url(),
         .bound = "libcurl's response head 300 KiB",
         .answerTaken = true},
        {.name = "redirect_loop",
         .serviceUrl = service_.Url(),
         .bound = "10 redirects",
         .requests = 11},
        {.name = "redirect_to_file_libcurl_default",
         .serviceUrl = service_.Url(),
         .bound = "libcurl's no file redirects"},
        {.name = "redirect_to_ftp", .serviceUrl = service_.Url(), .bound = "http and https only"},
        {.name = "redirect_to_plain_http",
         .serviceUrl = service_.Url(),
         .bound = "https only from https"},
        {.name = "tls_handshake_stalls",
         .serviceUrl = "https://127.0.0.1:" + std::to_string(stalling_->Port()),
         .bound = "connecting 5 s",
         .endedWithinSeconds = kBeforeTheWholeExchangeLimit,
         .requests = 0},
        {.name = "reset_mid_body", .serviceUrl = service_.Url(), .bound = "failed transfer"},
        {.name = "json_nested_100000_deep_duktape_default",
         .serviceUrl = service_.Url(),
         .bound = "Duktape's JSON nesting 1000"},
    };
}

HostileServers::~HostileServers() = default;

// An unknown question gets a 404.
TestReply HostileServers::ReplyFor(const RecordedRequest& request) const {
    const std::string row = LookupQuestion(request);
    if (row == "half_a_byte_per_second") {
        // 2 s between bytes is half a byte a second, below the 1 byte/s over 5 s that the row's
        // bound names.
        return {.bodyStart = kAnswerJson, .trickleDelay = 2s};
    }
    if (row == "chunked_body_never_ends") {
        // With a 100 ms pause per byte, each byte goes out as its own chunk, ten a second, and a
        // repeat count of the largest size_t keeps the one-space body going without end.
        return {.bodyStart = kAnswerJson,
                .body = " ",
                .bodyRepeat = std::numeric_limits<std::size_t>::max(),
                .framing = TestReply::Framing::kChunked,
                .trickleDelay = 100ms};
    }
    // 100 repeats of 1 MiB (1,048,576 bytes) of spaces put about 100 MiB after the answer.
    if (row == "body_of_100_mb") {
        // No length announced: the client has to count.
        return {.bodyStart = kAnswerJson,
                .body = std::string(1 << 20, ' '),
                .bodyRepeat = 100,
                .framing = TestReply::Framing::kUntilClose};
    }
    if (row == "header_line_of_1_mb_libcurl_default") {
        // One header line of 1 MiB of 'a' is ten times the 100 KiB bound named for this row.
        return {.headers = {{"X-Filler", std::string(1 << 20, 'a')}}, .body = kAnswerJson};
    }
    if (row == "ten_thousand_header_lines_libcurl_default") {
        return {.headers = ManyHeaderLines(10'000), .body = kAnswerJson};
    }
    if (row == "redirect_loop") {
        // The redirect names the same target on the same service, so every hop brings the same
        // question back here and the server never ends the loop.
        return TestReply::Redirect(service_.Url(request.target));
    }
    if (row == "redirect_to_file_libcurl_default") {
        return TestReply::Redirect("file://" + (files_ / "answer.json").string());
    }
    if (row == "redirect_to_ftp") {
        // Nothing speaks FTP at that port: the listener only counts each connection.
        return TestReply::Redirect("ftp://127.0.0.1:" + std::to_string(ftp_->Port()) +
                                   "/answer.json");
    }
    if (row == "redirect_to_plain_http") {
        // The redirect keeps the same target but moves to the plain-http server, which would
        // answer with the answer.
        return TestReply::Redirect(plainHttp_.Url(request.target));
    }
    // The cut falls 10 bytes into the 1000 spaces, after all of the JSON.
    if (row == "reset_mid_body") {
        // The whole answer arrives before the reset.
        return {.bodyStart = kAnswerJson,
                .body = std::string(1000, ' '),
                .closeAfterBodyBytes = kAnswerJson.size() + 10,
                .resetAtCut = true};
    }
    if (row == "json_nested_100000_deep_duktape_default") {
        return {.body = DeeplyNestedReply(100'000)};
    }
    return {.status = 404};
}

// rows_.at throws std::out_of_range for a row index outside Rows().
std::size_t HostileServers::RequestsFor(std::size_t row) const {
    std::size_t count = 0;
    for (const RecordedRequest& request : service_.Requests()) {
        count += LookupQuestion(request) == rows_.at(row).name ? 1 : 0;
    }
    return count;
}

std::size_t HostileServers::BodyBytesSentFor(std::size_t row) const {
    std::size_t bytes = 0;
    // One snapshot is taken, and index i is the request's place in that list when it is passed to
    // BodyBytesSent.
    const std::vector<RecordedRequest> requests = service_.Requests();
    for (std::size_t i = 0; i < requests.size(); ++i) {
        if (LookupQuestion(requests[i]) == rows_.at(row).name) {
            bytes += service_.BodyBytesSent(i);
        }
    }
    return bytes;
}

std::vector<HostileOutcome> HostileServers::Run(const std::vector<std::size_t>& rows,
                                                std::chrono::seconds patience) const {
    using Clock = std::chrono::steady_clock;
    // Shared with the workers' notifiers, which may outlive this call.
    struct Ends {
        std::mutex mutex;
        std::map<std::size_t, Clock::time_point> at;
    };
    // Outcomes keep the order of `rows`; a row that does not return keeps the defaults: returned
    // false, an empty reply and zero seconds.
    std::vector<HostileOutcome> outcomes(rows.size());
    // Rows with the same address run at the same time; when tls_handshake_stalls is chosen with
    // others, it forms a group of its own, since every other row uses service_.Url().
    std::map<std::string, std::vector<std::size_t>> groups;  // service address -> places in rows
    for (std::size_t i = 0; i < rows.size(); ++i) {
        groups[rows_.at(rows[i]).serviceUrl].push_back(i);
    }
    for (const auto& [serviceUrl, places] : groups) {
        // Set while no lookup runs: workers read the environment.
        setenv("TAVELO_ANSWER_URL", serviceUrl.c_str(), 1);
        const auto ends = std::make_shared<Ends>();
        std::vector<std::shared_ptr<AnswerSlot>> slots;
        std::vector<std::thread> workers;
        // patience is counted from here for the whole group, and each outcome's seconds include
        // the time taken to start its thread.
        const Clock::time_point start = Clock::now();
        for (const std::size_t place : places) {
            auto slot = std::make_shared<AnswerSlot>();
            // The notifier records its end time by place in rows; map emplace keeps the first time
            // if it fires twice.
            slot->SetNotifier([ends, place] {
                std::lock_guard lock(ends->mutex);
                ends->at.emplace(place, Clock::now());
            });
            slots.push_back(slot);
            // The question is the row's name, which ReplyFor reads back to choose the
            // misbehaviour.
            workers.emplace_back(AnswerWorker, slot, Text(rows_.at(rows[place]).name), Text());
        }
        // The result of WaitFor is not used: the check for each place below tells which workers
        // ended.
        WaitFor(
            [&] {
                std::lock_guard lock(ends->mutex);
                return ends->at.size() == places.size();
            },
            patience);
        for (std::size_t i = 0; i < places.size(); ++i) {
            HostileOutcome& outcome = outcomes[places[i]];
            // The lock is taken for each place because a late notifier may still be inserting into
            // the map.
            std::lock_guard lock(ends->mutex);
            if (const auto end = ends->at.find(places[i]); end != ends->at.end()) {
                outcome.returned = true;
                outcome.seconds = end->second - start;
                // When Take gives nothing, the reply reads as empty.
                outcome.reply = slots[i]->Take().value_or("");
                workers[i].join();
            } else {
                // Held by its server: waiting on would hang the caller.
                workers[i].detach();
            }
        }
        unsetenv("TAVELO_ANSWER_URL");
    }
    return outcomes;
}

}  // namespace tavelo::test
