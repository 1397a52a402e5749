/*
 * Parameterised tests that HttpRequest reports, in args.failure and args.responseStatus, why an
 * exchange gave no response. Each FailureCase row picks a target, a reply for the server and the
 * expected outcome. The target is a local HTTPS test server, the same server with an untrusted
 * certificate, or a loopback port with nothing listening. The rows show that an HTTP error status
 * still counts as a response: it gives kNone with the status kept. Every real failure leaves the
 * status at 0.
 */
#include "answer/HttpFailure.h"

#include <gtest/gtest.h>

#include <string>

#include "answer/HttpRequest.h"
#include "support/HttpsTestServer.h"

namespace tavelo {
namespace {

using test::HttpsTestServer;
using test::TestReply;

// Where a request goes for a row: a local test server in one of its modes, or a port of the
// loopback address where nothing listens.
enum class Target { kServer, kUntrustedServer, kClosedPort };

// One row: name labels the test instance, and status is the responseStatus expected, 0 where no
// response came.
struct FailureCase {
    const char* name;
    Target target;
    TestReply reply;
    HttpFailure failure;
    std::int32_t status;
};

void PrintTo(const FailureCase& row, std::ostream* os) {
    *os << row.name;
}

class HttpFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(HttpFailureTest, ExchangeTellsWhyNoResponseCame) {
    const FailureCase& row = GetParam();
    // A server is started for every row, even kClosedPort, which never contacts it.
    HttpsTestServer server(row.target == Target::kUntrustedServer
                               ? HttpsTestServer::Mode::kUntrustedHttps
                               : HttpsTestServer::Mode::kHttps);
    server.SetReply(row.reply);
    // Port 1 on loopback is taken to have no listener, which gives the kNoConnection row.
    const std::string url =
        row.target == Target::kClosedPort ? "http://127.0.0.1:1/" : server.Url("/");
    // The short 300 ms limit keeps the no_answer row, which ends only through that limit, quick.
    HttpRequestArgs args{.timeoutMs = 300};

    // The returned body is dropped; only the outcome fields written back into args are checked.
    HttpRequest(url, args);

    EXPECT_EQ(args.failure, row.failure);
    EXPECT_EQ(args.responseStatus, row.status);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, HttpFailureTest,
    ::testing::Values(
        FailureCase{"response", Target::kServer, {.body = "ok"}, HttpFailure::kNone, 200},
        FailureCase{"error_status_is_a_response",
                    Target::kServer,
                    {.status = 404},
                    HttpFailure::kNone,
                    404},
        FailureCase{"nothing_listening", Target::kClosedPort, {}, HttpFailure::kNoConnection, 0},
        FailureCase{
            "untrusted_certificate", Target::kUntrustedServer, {}, HttpFailure::kCertificate, 0},
        FailureCase{"no_answer", Target::kServer, {.neverAnswer = true}, HttpFailure::kTimedOut, 0},
        FailureCase{"cut_off_body",
                    Target::kServer,
                    {.body = std::string(1000, 'x'), .closeAfterBodyBytes = 10},
                    HttpFailure::kOther,
                    0}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace tavelo
