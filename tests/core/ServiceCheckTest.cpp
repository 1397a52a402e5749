/*
 * Tests that CheckChatService turns one check of a chat completions service into a result code and
 * a single GBK-encoded line. The parameterised suite puts the service either on a local
 * HttpsTestServer in one of its modes or on an address that server never answers, and sets the
 * server's canned reply. It then runs the check with a fixed model and key. Each row must give the
 * expected result and a line that holds the row's UTF-8 fragment once converted to GBK, never
 * holds the key, and has no line break. Two further tests cover shortening a long error message,
 * and the request sequence when no model is named: a models list GET, then a completion POST.
 */
#include "answer/ServiceCheck.h"

#include <gtest/gtest.h>

#include <string>

#include "answer/TextCodecs.h"
#include "json/JsonDocument.h"
#include "support/HttpsTestServer.h"

namespace tavelo {
namespace {

using test::HttpsTestServer;
using test::RecordedRequest;
using test::TestReply;

// Sent as the key by every row. Each row asserts that it never shows in the line, even when the
// 401 reply repeats it inside its error message.
constexpr const char* kKey = "sk-secret-4711";

TestReply Completion(const std::string& content) {
    // Content is spliced raw into a JSON string, so callers pass it already JSON-escaped. The
    // reasoning row relies on this: its "\\n" reaches the server as the two characters backslash
    // and n, which is a newline inside the JSON.
    return TestReply::Json(200, R"({"object":"chat.completion","choices":[{"index":0,"message":)"
                                R"({"role":"assistant","content":")" +
                                    content + R"("},"finish_reason":"stop"}]})");
}

// Where the service lives for a row: a local test server in one of its modes, or an address
// that no server of the test's own answers.
enum class Place { kHttps, kPlainHttp, kUntrustedHttps, kRefusedAddress, kNoAddress, kClosedPort };

// One row. timeoutMs is 0 in every row except the timeout row, which gives 300 so that a server
// that never answers fails fast.
struct CheckCase {
    const char* name;
    Place place;
    TestReply reply;
    std::int32_t timeoutMs;
    ServiceCheckResult result;
    // The check's line is in GBK, so this fragment is converted with Utf8ToGbk before it is
    // searched for.
    std::string lineHas;  // UTF-8
};

// Lets gtest print a failing row by its name instead of dumping the struct's bytes.
void PrintTo(const CheckCase& row, std::ostream* os) {
    *os << row.name;
}

class ServiceCheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(ServiceCheckTest, TellsTheOutcomeInOneLineWithoutTheKey) {
    const CheckCase& row = GetParam();
    // Only the plain and untrusted places change the server's mode. The three places that replace
    // the URL below still start a normal HTTPS server, which lets the connection count be checked.
    const HttpsTestServer::Mode mode =
        row.place == Place::kPlainHttp        ? HttpsTestServer::Mode::kPlainHttp
        : row.place == Place::kUntrustedHttps ? HttpsTestServer::Mode::kUntrustedHttps
                                              : HttpsTestServer::Mode::kHttps;
    HttpsTestServer server(mode);
    server.SetReply(row.reply);
    std::string url = server.Url("/v1");
    if (row.place == Place::kRefusedAddress) {
        // This address is meant to be refused by the check itself. The assertion below shows that
        // the local server took no connection.
        url = "http://example.com/v1";  // plain http to a host on the internet
    } else if (row.place == Place::kNoAddress) {
        // An empty URL is also refused as an address, with a line asking for one to be filled in.
        url.clear();
    } else if (row.place == Place::kClosedPort) {
        url = "http://127.0.0.1:1/v1";  // nothing listens on port 1 of the loopback address
    }

    // The model "standin" is the name the 404 row's error message quotes back.
    const ServiceCheck check =
        CheckChatService({.url = url, .model = "standin", .key = kKey, .timeoutMs = row.timeoutMs});

    EXPECT_EQ(check.result, row.result);
    // On failure, the line is printed converted back to UTF-8 so the Chinese text is readable in
    // the log.
    EXPECT_NE(check.line.find(Utf8ToGbk(row.lineHas)), Text::npos) << GbkToUtf8(check.line);
    EXPECT_EQ(check.line.find(kKey), Text::npos) << GbkToUtf8(check.line);
    EXPECT_EQ(check.line.find_first_of("\r\n"), Text::npos);
    // Only for these two rows is the server's silence meaningful. The closed-port row is aimed at
    // port 1 rather than at this server, so its count is not checked.
    if (row.place == Place::kRefusedAddress || row.place == Place::kNoAddress) {
        EXPECT_EQ(server.ConnectionCount(), 0U);
    }
}

// In the reasoning row the fragment joins the full-width colon directly to the reply text. So the
// think block and the newline must not appear between them, and a timing note follows. The 500
// row's 300-character message needs only "xxx" to match, and its shortening is checked separately
// below.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, ServiceCheckTest,
    ::testing::Values(
        CheckCase{"answered", Place::kHttps, Completion("  你好呀！有什么可以帮你的吗？"), 0,
                  ServiceCheckResult::kAnswered, "你好呀！有什么可以帮你的吗？"},
        CheckCase{"answered_by_a_reasoning_model", Place::kPlainHttp,
                  Completion("<think>a greeting</think>\\n你好"), 0, ServiceCheckResult::kAnswered,
                  "：你好（用时"},
        CheckCase{"refused_address",
                  Place::kRefusedAddress,
                  {},
                  0,
                  ServiceCheckResult::kAddressRefused,
                  "服务地址不能使用"},
        CheckCase{"no_address",
                  Place::kNoAddress,
                  {},
                  0,
                  ServiceCheckResult::kAddressRefused,
                  "请先填写服务地址"},
        CheckCase{"no_connection",
                  Place::kClosedPort,
                  {},
                  0,
                  ServiceCheckResult::kNoConnection,
                  "连不上服务"},
        CheckCase{"untrusted_certificate", Place::kUntrustedHttps, Completion("hi"), 0,
                  ServiceCheckResult::kCertificateUntrusted, "证书不受信任"},
        CheckCase{
            "key_refused_401_repeating_the_key", Place::kHttps,
            TestReply::Json(401,
                            std::string(R"({"error":{"message":"Incorrect API key provided: )") +
                                kKey + R"(","type":"invalid_request_error"}})"),
            0, ServiceCheckResult::kKeyRefused, "密钥被拒绝（HTTP 401）：Incorrect API key"},
        CheckCase{"key_refused_403", Place::kHttps, TestReply::Json(403, "forbidden"), 0,
                  ServiceCheckResult::kKeyRefused, "密钥被拒绝（HTTP 403）"},
        CheckCase{"model_not_found_404", Place::kHttps,
                  TestReply::Json(404, R"({"error":{"message":"model 'standin' not found"}})"), 0,
                  ServiceCheckResult::kModelNotFound,
                  "找不到模型或接口（HTTP 404）：model 'standin'"},
        CheckCase{"timed_out",
                  Place::kHttps,
                  {.neverAnswer = true},
                  300,
                  ServiceCheckResult::kTimedOut,
                  "等待超时"},
        CheckCase{"not_a_chat_completion", Place::kHttps,
                  TestReply::Json(200, R"({"hello":"world"})"), 0,
                  ServiceCheckResult::kNotChatCompletion, "不是聊天回答"},
        CheckCase{"error_object_with_status_200", Place::kHttps,
                  TestReply::Json(200, R"({"error":{"message":"the server is overloaded"}})"), 0,
                  ServiceCheckResult::kNotChatCompletion, "不是聊天回答：the server is overloaded"},
        CheckCase{
            "server_error_with_a_long_message", Place::kHttps,
            TestReply::Json(500, R"({"error":{"message":")" + std::string(300, 'x') + R"("}})"), 0,
            ServiceCheckResult::kNotChatCompletion, "服务出错（HTTP 500）：xxx"}),
    [](const auto& row) { return std::string(row.param.name); });

// 300 x's plus the fixed wording must come out under 120 bytes and end with an ellipsis in GBK,
// showing that the message was cut rather than dropped.
TEST(ServiceCheck, LongErrorMessageIsShortened) {
    HttpsTestServer server;
    server.SetReply(
        TestReply::Json(500, R"({"error":{"message":")" + std::string(300, 'x') + R"("}})"));

    const ServiceCheck check = CheckChatService({.url = server.Url("/v1"), .model = "m"});

    EXPECT_LT(check.line.size(), 120U);
    EXPECT_TRUE(check.line.ends_with(Utf8ToGbk("…"))) << GbkToUtf8(check.line);
}

TEST(ServiceCheck, SendsHelloWithTheKeyAndTakesTheFirstListedModelWhenNoneIsChosen) {
    HttpsTestServer server(HttpsTestServer::Mode::kPlainHttp);
    // The handler answers the models list only at /v1/models. Every other target gets a
    // completion.
    server.SetHandler([](const RecordedRequest& request) {
        if (request.target == "/v1/models") {
            return TestReply::Json(200,
                                   R"({"object":"list","data":[{"id":"first"},{"id":"second"}]})");
        }
        return Completion("hi");
    });

    // The URL ends in a slash, yet the requests below go to /v1/models and /v1/chat/completions
    // with no doubled slash. No model is given, so the check must ask for the list first.
    const ServiceCheck check = CheckChatService({.url = server.Url("/v1/"), .key = kKey});

    ASSERT_EQ(check.result, ServiceCheckResult::kAnswered) << GbkToUtf8(check.line);
    const auto requests = server.Requests();
    // Exactly two requests, in this order. The list comes before the completion that uses its
    // first entry.
    ASSERT_EQ(requests.size(), 2U);
    EXPECT_EQ(requests[0].requestLine, "GET /v1/models HTTP/1.1");
    EXPECT_EQ(requests[1].requestLine, "POST /v1/chat/completions HTTP/1.1");
    for (const RecordedRequest& request : requests) {
        // Both requests carry the key, not only the completion.
        EXPECT_EQ(request.Header("Authorization"), std::string("Bearer ") + kKey);
    }
    JsonDocument body;
    // The body is parsed as GBK text and its values are compared in GBK.
    ASSERT_TRUE(body.Parse(Utf8ToGbk(requests[1].body)));
    EXPECT_EQ(body.GetText("model"), "first");
    // Only the last message is checked: it must be the greeting. Any earlier messages in the body
    // are not checked.
    const int last = body.Count("messages") - 1;
    EXPECT_EQ(body.GetText("messages[" + std::to_string(last) + "].content"), Utf8ToGbk("你好"));
}

}  // namespace
}  // namespace tavelo
