// The answer lookup against servers that misbehave on purpose.
#include <gtest/gtest.h>

#include <numeric>

#include "support/HostileServers.h"

namespace tavelo {
namespace {

using namespace std::chrono_literals;

const std::string kFallback = "\xCE\xD2\xB2\xBB\xD6\xAA\xB5\xC0\xC5\xB6\xA3\xA1";  // 我不知道哦！

// Every lookup ends, and with the fallback where the server's answer must be refused. The rows
// run side by side, so the table takes about as long as its slowest row (the whole-exchange
// limit of 20 s) plus the stalled handshake's 5 s.
TEST(HostileServerTest, EveryLookupEndsAndRefusesWhatItMust) {
    const test::HostileServers servers;
    std::vector<std::size_t> all(servers.Rows().size());
    std::iota(all.begin(), all.end(), std::size_t{0});

    // Far beyond any row's bound; only a lookup that never ends reaches it.
    const std::vector<test::HostileOutcome> outcomes = servers.Run(all, 180s);

    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(servers.Rows()[i].name);
        EXPECT_TRUE(outcomes[i].returned);
        EXPECT_EQ(outcomes[i].reply,
                  servers.Rows()[i].answerTaken ? std::string(test::kHostileAnswer) : kFallback);
    }
    EXPECT_EQ(servers.PlainHttpRequests(), 0u);
}

}  // namespace
}  // namespace tavelo
