// The answer lookup against servers that misbehave on purpose.
#include <gtest/gtest.h>

#include <numeric>

#include "support/HostileServers.h"

namespace tavelo {
namespace {

using namespace std::chrono_literals;

const std::string kFallback = "\xCE\xD2\xB2\xBB\xD6\xAA\xB5\xC0\xC5\xB6\xA3\xA1";  // 我不知道哦！

// Every lookup ends, with the fallback where the server's answer must be refused, and each
// through its own limit: by when it ended, how many requests the service saw or how much of the
// body left the service. Rows named "..._libcurl_default" or "..._duktape_default" meet a limit
// of the library itself, which nothing here sets: they document that default. The rows run
// side by side, so the table takes about as long as its slowest row (the whole-exchange limit
// of 20 s) plus the stalled handshake's 5 s.
TEST(HostileServerTest, EveryLookupEndsThroughItsOwnLimit) {
    const test::HostileServers servers;
    std::vector<std::size_t> all(servers.Rows().size());
    std::iota(all.begin(), all.end(), std::size_t{0});

    // Far beyond any row's bound; only a lookup that never ends reaches it.
    const std::vector<test::HostileOutcome> outcomes = servers.Run(all, 60s);

    for (std::size_t i = 0; i < all.size(); ++i) {
        const test::HostileRow& row = servers.Rows()[i];
        SCOPED_TRACE(row.name + " (" + row.bound + ")");
        if (!outcomes[i].returned) {
            ADD_FAILURE() << "the lookup never ended";
            continue;
        }
        EXPECT_EQ(outcomes[i].reply,
                  row.answerTaken ? std::string(test::kHostileAnswer) : kFallback);
        if (row.endedWithinSeconds > 0) {
            EXPECT_LT(outcomes[i].seconds.count(), row.endedWithinSeconds)
                << "ended by a later limit than its own";
        }
        EXPECT_EQ(servers.RequestsFor(i), row.requests);
        if (row.bodyBytesSentAtMost > 0) {
            EXPECT_LE(servers.BodyBytesSentFor(i), row.bodyBytesSentAtMost);
        }
    }
    EXPECT_EQ(servers.PlainHttpRequests(), 0u);
    EXPECT_EQ(servers.FtpConnections(), 0u);
}

}  // namespace
}  // namespace tavelo
