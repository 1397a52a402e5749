// Local answer services that misbehave on purpose, one per way a server could hold, flood or
// mislead the answer lookup, and a runner that puts each to the lookup as a worker runs it.
//
// Every server offers the same answer, "hostile answer"; all but one in a form the lookup must
// refuse, so a lookup that ends with the fallback reply has refused it.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "HttpsTestServer.h"
#include "TempDir.h"

namespace tavelo::test {

struct HostileRow {
    std::string name;
    // What TAVELO_ANSWER_URL names while this row's lookup runs.
    std::string serviceUrl;
    // The limit that ends this row's exchange.
    std::string bound;
    // The answer passes: 10,000 short header lines (about 190 KB) are within the limit on
    // a response head, so that reply is a valid one.
    bool answerTaken = false;

    // What shows that the row's own limit ended it, beyond the reply.
    // The lookup ended before this many seconds: halfway between a limit of 5 s and the
    // whole-exchange limit of 20 s (0: not checked).
    double endedWithinSeconds = 0;
    // Requests of this row that reached the service, redirects followed included.
    std::size_t requests = 1;
    // Bytes of body that the service got out to the lookup, at most (0: not checked).
    std::size_t bodyBytesSentAtMost = 0;
};

// The answer the servers offer, as the lookup returns it.
inline constexpr std::string_view kHostileAnswer = "hostile answer";

struct HostileOutcome {
    bool returned = false;  // the lookup published its reply before the runner gave up
    std::string reply;      // code page 936
    std::chrono::duration<double> seconds{};
};

class HostileServers {
public:
    // Starts every server; call before starting threads that read the environment.
    HostileServers();
    ~HostileServers();
    HostileServers(const HostileServers&) = delete;
    HostileServers& operator=(const HostileServers&) = delete;

    const std::vector<HostileRow>& Rows() const { return rows_; }

    // Requests that reached the plain-http server (a redirect from https must not get there).
    std::size_t PlainHttpRequests() const { return plainHttp_.Requests().size(); }
    // Connections made to the FTP address that a redirect names (none may be made).
    std::size_t FtpConnections() const { return *ftpConnections_; }
    // The requests of the row Rows()[row] that reached the service, and the bytes of body
    // the service got out in reply to them.
    std::size_t RequestsFor(std::size_t row) const;
    std::size_t BodyBytesSentFor(std::size_t row) const;

    // Runs the lookups of `rows` (indexes into Rows()), all at once where they share a service
    // address, each on a worker thread of its own, and waits for each reply up to `patience`
    // from the start of its group. Sets TAVELO_ANSWER_URL while it runs and clears it after.
    // A lookup that has not returned by then is left running on its own (detached) thread:
    // its outcome says it did not return, and the caller fails rather than waits on.
    std::vector<HostileOutcome> Run(const std::vector<std::size_t>& rows,
                                    std::chrono::seconds patience) const;

private:
    TestReply ReplyFor(const RecordedRequest& request) const;

    TempDir files_;
    HttpsTestServer plainHttp_{HttpsTestServer::Mode::kPlainHttp};
    HttpsTestServer service_;
    // Accepts connections and never takes part in a TLS handshake.
    std::unique_ptr<LoopbackListener> stalling_;
    // Counts the connections made to it and closes them: the FTP address of a redirect.
    std::shared_ptr<std::atomic<std::size_t>> ftpConnections_ =
        std::make_shared<std::atomic<std::size_t>>(0);
    std::unique_ptr<LoopbackListener> ftp_;
    std::vector<HostileRow> rows_;
};

}  // namespace tavelo::test
