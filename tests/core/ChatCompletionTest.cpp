/*
 * Drives LookupAnswer against local test servers when chat.ini names a chat completions service,
 * and checks what is sent and what comes back. Configure writes the [answer] section, and the
 * server records each request and replies as told. LookupAnswer posts the question with a persona
 * and earlier exchanges and returns GBK text, while RunHistory holds the exchanges that succeeded.
 * Tests cover the JSON request, how many exchanges are sent, the bearer key, refusal of plain HTTP
 * to a host name, the built-in service when the url is empty, clean-up of the reply, failures that
 * end in kFallback without being remembered, timeouts and proxies.
 */
#include "answer/ChatCompletion.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "answer/AnswerLookup.h"
#include "answer/ChatHistory.h"
#include "answer/TextCodecs.h"
#include "json/JsonDocument.h"
#include "platform/FileSystem.h"
#include "support/HttpTestProxy.h"
#include "support/HttpsTestServer.h"
#include "support/ProxyEnvironment.h"
#include "support/TempDir.h"

namespace tavelo {
namespace {

using test::HttpsTestServer;
using test::RecordedRequest;
using test::TestReply;

// The GBK text that every failed lookup in these tests is expected to return.
const Text kFallback = Utf8ToGbk("我不知道哦！");

// A chat completion whose first choice says `content`, given as a JSON value.
TestReply Completion(const std::string& contentJson, int status = 200) {
    // contentJson is spliced in unquoted, so callers pass a whole JSON value: a quoted string,
    // null or a number.
    return {.status = status,
            .headers = {{"Content-Type", "application/json"}},
            .body = R"({"id":"chatcmpl-1","object":"chat.completion","created":1,"model":"m",)"
                    R"("choices":[{"index":0,"message":{"role":"assistant","content":)" +
                    contentJson + R"(},"finish_reason":"stop"}]})"};
}

// A request body read back, in code page 936, through the program's own JSON reader.
class RequestBody {
public:
    // The recorded body is UTF-8; it is converted to GBK first so that Get returns Text comparable
    // with Utf8ToGbk literals.
    explicit RequestBody(const RecordedRequest& request) {
        document_.Parse(Utf8ToGbk(request.body));
    }
    Text Get(const std::string& path) const { return document_.GetText(path); }
    int Messages() const { return document_.Count("messages"); }
    Text Role(int i) const { return Get("messages[" + std::to_string(i) + "].role"); }
    Text Content(int i) const { return Get("messages[" + std::to_string(i) + "].content"); }

private:
    JsonDocument document_;
};

// A run directory whose chat.ini names a local chat completions service, and an empty
// history of this run.
class ChatCompletionTest : public ::testing::Test {
protected:
    // RunHistory is shared by all tests, so it is cleared on both sides; exchanges left over from
    // one test would otherwise appear as extra messages in the next test's request.
    void SetUp() override {
        OverrideRunDirectory(dir_.path().string());
        RunHistory().Clear();
    }
    void TearDown() override {
        RunHistory().Clear();
        OverrideRunDirectory("");
    }

    // Rewrites chat.ini whole on each call, so a later call replaces the settings; more is
    // appended after the key line for extra keys such as timeout.
    void Configure(const std::string& url, const std::string& model = "qwen2.5-1.5b-instruct",
                   const std::string& key = "", const std::string& more = "") {
        test::WriteFileBytes(dir_ / "chat.ini", "[pz]\r\nname1=\r\n[answer]\r\nurl=" + url +
                                                    "\r\nmodel=" + model + "\r\nkey=" + key +
                                                    "\r\n" + more);
    }

    test::TempDir dir_;
};

// Three lookups share one history, so the third request carries the system persona, Q1/A1, Q2/A2
// and the question: 1 + 4 + 1 = 6 messages. The trailing slash in /v1/ still gives a single slash
// before chat/completions, and with no key no Authorization header is sent.
TEST_F(ChatCompletionTest, PostsModelPersonaEarlierExchangesAndTheQuestionAsUtf8Json) {
    HttpsTestServer server(HttpsTestServer::Mode::kPlainHttp);
    int answered = 0;
    server.SetHandler([&answered](const RecordedRequest&) {
        return Completion("\"A" + std::to_string(++answered) + "\"");
    });
    Configure(server.Url("/v1/"), "qwen2.5-1.5b-instruct");
    const Text nickname = Utf8ToGbk("小柠檬");

    EXPECT_EQ(LookupAnswer("Q1", nickname), "A1");
    EXPECT_EQ(LookupAnswer("Q2", nickname), "A2");
    EXPECT_EQ(LookupAnswer(Utf8ToGbk("你好<br>世界"), nickname), "A3");

    ASSERT_EQ(server.Requests().size(), 3u);
    const RecordedRequest request = server.Requests()[2];
    EXPECT_EQ(request.requestLine, "POST /v1/chat/completions HTTP/1.1");
    EXPECT_EQ(request.Header("Content-Type"), "application/json");
    EXPECT_EQ(request.Header("Authorization"), std::nullopt);
    // UTF-8 as it is, "<br>" as a line break.
    EXPECT_NE(request.body.find("\"你好\\n世界\""), std::string::npos) << request.body;
    EXPECT_NE(request.body.find("\"stream\":false"), std::string::npos) << request.body;

    const RequestBody body(request);
    EXPECT_EQ(body.Get("model"), "qwen2.5-1.5b-instruct");
    ASSERT_EQ(body.Messages(), 6);
    EXPECT_EQ(body.Role(0), "system");
    // The persona names the given nickname inside Chinese quotation marks.
    EXPECT_NE(body.Content(0).find(Utf8ToGbk("“小柠檬”")), Text::npos) << body.Content(0);
    const std::vector<std::pair<Text, Text>> expected = {{"user", "Q1"},
                                                         {"assistant", "A1"},
                                                         {"user", "Q2"},
                                                         {"assistant", "A2"},
                                                         {"user", Utf8ToGbk("你好\n世界")}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(body.Role(i + 1), expected[i].first) << i;
        EXPECT_EQ(body.Content(i + 1), expected[i].second) << i;
    }
}

// With no nickname argument, the persona quotes the default nickname.
TEST_F(ChatCompletionTest, PersonaHasTheDefaultNicknameWhenNoneIsGiven) {
    HttpsTestServer server;
    server.SetReply(Completion("\"hi\""));
    Configure(server.Url("/v1"));

    EXPECT_EQ(LookupAnswer("q"), "hi");

    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_NE(RequestBody(server.Requests()[0]).Content(0).find(Utf8ToGbk("“柠檬遇到糖”")),
              Text::npos);
}

// Twelve exchanges are stored before the last question and only Q3 to Q12 survive, giving 1 system
// + 20 + 1 = 22 messages, with Q3 first and A12 just before the question.
TEST_F(ChatCompletionTest, OnlyTheLastTenExchangesAreSent) {
    HttpsTestServer server;
    int answered = 0;
    server.SetHandler([&answered](const RecordedRequest&) {
        return Completion("\"A" + std::to_string(++answered) + "\"");
    });
    Configure(server.Url("/v1"));
    for (int i = 1; i <= 12; ++i) {
        LookupAnswer("Q" + std::to_string(i));
    }

    LookupAnswer("last");

    ASSERT_EQ(server.Requests().size(), 13u);
    const RequestBody body(server.Requests()[12]);
    ASSERT_EQ(body.Messages(), 1 + 20 + 1);
    EXPECT_EQ(body.Content(1), "Q3");
    EXPECT_EQ(body.Content(2), "A3");
    EXPECT_EQ(body.Content(20), "A12");
    EXPECT_EQ(body.Content(21), "last");
}

// One key row: the server mode, the key written to chat.ini, and the Authorization header
// expected, where nullopt means none.
struct KeyCase {
    const char* name;
    HttpsTestServer::Mode mode;
    std::string key;
    std::optional<std::string> authorization;
};

void PrintTo(const KeyCase& row, std::ostream* os) {
    *os << row.name;
}

class ChatCompletionKeyTest : public ChatCompletionTest,
                              public ::testing::WithParamInterface<KeyCase> {};

// An empty key sends no Authorization header; a non-empty one goes as "Bearer <key>", over plain
// HTTP too when the host is the loopback address.
TEST_P(ChatCompletionKeyTest, KeyGoesAsBearerOnlyWhenSet) {
    HttpsTestServer server(GetParam().mode);
    server.SetReply(Completion("\"ok\""));
    Configure(server.Url("/v1"), "m", GetParam().key);

    EXPECT_EQ(LookupAnswer("q"), "ok");

    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].Header("Authorization"), GetParam().authorization);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChatCompletionKeyTest,
    ::testing::Values(KeyCase{"https_with_key", HttpsTestServer::Mode::kHttps, "sk-test-123",
                              "Bearer sk-test-123"},
                      KeyCase{"https_without_key", HttpsTestServer::Mode::kHttps, "", std::nullopt},
                      KeyCase{"loopback_http_with_key", HttpsTestServer::Mode::kPlainHttp,
                              "sk-local", "Bearer sk-local"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ChatCompletionTest, PlainHttpToAHostNameIsRefusedAndSendsNothing) {
    // libcurl itself takes any name under "localhost" for this machine, so a slip past the
    // check would reach the local server; the check goes by the name as written.
    HttpsTestServer server(HttpsTestServer::Mode::kPlainHttp);
    server.SetReply(Completion("\"leaked\""));
    // A key is set so that any request reaching the server would carry it; the fallback and zero
    // connections show the lookup ended before connecting.
    Configure("http://public.localhost:" + std::to_string(server.Port()) + "/v1", "m", "sk-secret");

    EXPECT_EQ(LookupAnswer("q"), kFallback);

    EXPECT_EQ(server.ConnectionCount(), 0u);
    EXPECT_TRUE(RunHistory().Recent().empty());
}

// TAVELO_ANSWER_URL points the built-in service at a test server; it is unset right after the
// lookup, before any ASSERT could return early and leave it set.
TEST_F(ChatCompletionTest, EmptyUrlAsksTheBuiltInService) {
    HttpsTestServer builtIn;
    builtIn.SetReply({.body = R"({"data":[{"value":{"answer":"built-in"}}]})"});
    setenv("TAVELO_ANSWER_URL", builtIn.Url().c_str(), 1);
    Configure("", "m", "sk-unused");

    const Text answer = LookupAnswer("q");
    unsetenv("TAVELO_ANSWER_URL");

    EXPECT_EQ(answer, "built-in");
    ASSERT_EQ(builtIn.Requests().size(), 1u);
    EXPECT_EQ(builtIn.Requests()[0].method, "GET");
    // The key from chat.ini is not sent to the built-in service.
    EXPECT_EQ(builtIn.Requests()[0].Header("Authorization"), std::nullopt);
}

struct AnswerCase {
    const char* name;
    std::string contentJson;
    std::string expected;  // UTF-8
};

void PrintTo(const AnswerCase& row, std::ostream* os) {
    *os << row.name;
}

class ChatCompletionAnswerTest : public ChatCompletionTest,
                                 public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(ChatCompletionAnswerTest, ContentGoesThroughTheBotsReplyRules) {
    HttpsTestServer server;
    server.SetReply(Completion(GetParam().contentJson));
    Configure(server.Url("/v1"));

    const Text answer = LookupAnswer("q");

    // expected is converted to GBK because LookupAnswer returns GBK Text.
    EXPECT_EQ(answer, Utf8ToGbk(GetParam().expected));
    // What the bot said is what the next question is shown as the answer before it.
    EXPECT_EQ(RunHistory().Recent(), (std::vector<ChatExchange>{{"q", answer}}));
}

std::string Repeat(const std::string& text, int times) {
    std::string repeated;
    for (int i = 0; i < times; ++i) {
        repeated += text;
    }
    return repeated;
}

// Traced: a think block and the blanks after it go, and "\r\n" and "\n" each become one "<br>"
// while an existing "<br>" stays. Characters outside code page 936 become "?", whether sent raw or
// as an escaped surrogate pair. In the long row, 111 characters are 222 GBK bytes, and the cut
// keeps the 80 characters before the full stop but not the stop itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChatCompletionAnswerTest,
    ::testing::Values(AnswerCase{"service_name_replaced", "\"我是夸克\"", "我是可爱小萝莉"},
                      AnswerCase{"think_block_dropped",
                                 "\"<think>\\n用户在打招呼。\\n</think>\\n\\n你好呀！\"",
                                 "你好呀！"},
                      AnswerCase{"blanks_around_dropped", "\"\\n  好的  \\n\"", "好的"},
                      AnswerCase{"line_breaks_become_bubble_breaks",
                                 "\"第一行\\n第二行\\r\\n第三行\"", "第一行<br>第二行<br>第三行"},
                      AnswerCase{"light_html_kept", "\"你好<br>再见\"", "你好<br>再见"},
                      // 111 characters of 2 bytes, a full stop after the 80th: cut there, then "…".
                      AnswerCase{"long_answer_cut_at_a_full_stop",
                                 "\"" + Repeat("好", 80) + "。" + Repeat("好", 30) + "\"",
                                 Repeat("好", 80) + "…"},
                      AnswerCase{"outside_code_page_936_raw", "\"好😀\"", "好?"},
                      AnswerCase{"outside_code_page_936_escaped", "\"好\\ud83d\\ude00\"", "好?"}),
    [](const auto& row) { return std::string(row.param.name); });

// One failure row: the reply the server gives to the single request.
struct FailureCase {
    const char* name;
    TestReply reply;
};

void PrintTo(const FailureCase& row, std::ostream* os) {
    *os << row.name;
}

class ChatCompletionFailureTest : public ChatCompletionTest,
                                  public ::testing::WithParamInterface<FailureCase> {};

// Exactly one request is expected, so a failure is not retried, and the empty history keeps the
// question out of later requests.
TEST_P(ChatCompletionFailureTest, EndsInTheFallbackAndIsNotRemembered) {
    HttpsTestServer server;
    server.SetReply(GetParam().reply);
    Configure(server.Url("/v1"));

    EXPECT_EQ(LookupAnswer("q"), kFallback);

    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_TRUE(RunHistory().Recent().empty());
}

// An error object with a status chosen per row; it counts as a failure even with status 200.
TestReply ErrorObject(int status) {
    return {.status = status,
            .headers = {{"Content-Type", "application/json"}},
            .body = R"({"error":{"message":"Incorrect API key","type":"invalid_request_error",)"
                    R"("code":"invalid_api_key"}})"};
}

// Every row lacks a usable answer. Causes include a non-2xx status, any error object even next to
// a valid choice, a body that isn't complete JSON, or no choices. Content that is empty, blank,
// null, a number, only a think block or an unclosed one also fails, as does a server that never
// replies, ended by the usual limits since no timeout line is configured.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChatCompletionFailureTest,
    ::testing::Values(FailureCase{"server_error_status", Completion("\"fine\"", 500)},
                      FailureCase{"not_found_status", Completion("\"fine\"", 404)},
                      FailureCase{"error_object_with_401", ErrorObject(401)},
                      FailureCase{"error_object_with_200", ErrorObject(200)},
                      FailureCase{"error_beside_a_choice",
                                  {.body = R"({"error":{"message":"x"},"choices":[{"message":)"
                                           R"({"content":"fine"}}]})"}},
                      FailureCase{"not_json", {.body = "<html>502 Bad Gateway</html>"}},
                      FailureCase{"empty_body", {}},
                      FailureCase{"truncated_json",
                                  {.body = R"({"choices":[{"message":{"content":"fi)"}},
                      FailureCase{"no_choices", {.body = R"({"choices":[]})"}},
                      FailureCase{"empty_content", Completion("\"\"")},
                      FailureCase{"blank_content", Completion("\" \\n \"")},
                      FailureCase{"null_content", Completion("null")},
                      FailureCase{"number_content", Completion("12")},
                      FailureCase{"only_thinking", Completion("\"<think>嗯……</think>\"")},
                      FailureCase{"unfinished_thinking", Completion("\"<think>嗯……\"")},
                      FailureCase{"time_out", {.neverAnswer = true}}),
    [](const auto& row) { return std::string(row.param.name); });

// A model that computes its whole answer before sending a byte of it, for longer than the
// usual limits allow.
TEST_F(ChatCompletionTest, SlowModelIsWaitedForAsLongAsTheTimeoutSays) {
    // The handler sleeps 6.5 s before replying, longer than the usual limits allow but well inside
    // a 30 s timeout.
    HttpsTestServer server(HttpsTestServer::Mode::kPlainHttp);
    server.SetHandler([](const RecordedRequest&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(6500));
        return Completion("\"thought long\"");
    });
    Configure(server.Url("/v1"), "m", "", "timeout=30\r\n");

    EXPECT_EQ(LookupAnswer("q"), "thought long");

    // With a time-out of 1 s the exchange ends by 4 s (its whole-exchange limit) at the latest;
    // the usual limits could end it no earlier than 5 s.
    Configure(server.Url("/v1"), "m", "", "timeout=1\r\n");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(LookupAnswer("q"), kFallback);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    EXPECT_LT(seconds.count(), 5.0) << "the time-out of 1 s was not the one that ended the wait";
}

TEST_F(ChatCompletionTest, NoServiceListeningEndsInTheFallback) {
    // Nothing listens on port 1 of the loopback address.
    Configure("http://127.0.0.1:1/v1");

    // A refused connection gives the fallback and stores nothing in the history.
    EXPECT_EQ(LookupAnswer("q"), kFallback);
    EXPECT_TRUE(RunHistory().Recent().empty());
}

// The server answers 503 to the second request only. The third request holds system, Q1, A and Q3:
// Q2 is dropped along with its failed answer, so no user message goes without a reply.
TEST_F(ChatCompletionTest, FailedExchangeLeavesNoGapInTheHistory) {
    HttpsTestServer server;
    int requests = 0;
    server.SetHandler([&requests](const RecordedRequest&) {
        return ++requests == 2 ? TestReply{.status = 503} : Completion("\"A\"");
    });
    Configure(server.Url("/v1"));

    LookupAnswer("Q1");
    EXPECT_EQ(LookupAnswer("Q2"), kFallback);
    LookupAnswer("Q3");

    ASSERT_EQ(server.Requests().size(), 3u);
    const RequestBody body(server.Requests()[2]);
    ASSERT_EQ(body.Messages(), 4);
    EXPECT_EQ(body.Content(1), "Q1");
    EXPECT_EQ(body.Content(2), "A");
    EXPECT_EQ(body.Content(3), "Q3");
}

// Setting https_proxy makes the lookup open a CONNECT tunnel to the server's host and port through
// the test proxy, which records only that one request.
TEST_F(ChatCompletionTest, HttpsServiceIsReachedThroughTheUsersProxy) {
    test::ProxyEnvironment environment;
    test::HttpTestProxy proxy;
    HttpsTestServer server;
    server.SetReply(Completion("\"through\""));
    environment.Set("https_proxy", "http://" + proxy.HostAndPort());
    Configure(server.Url("/v1"), "m", "sk-tunnelled");

    EXPECT_EQ(LookupAnswer("q"), "through");

    ASSERT_EQ(proxy.Requests().size(), 1u);
    EXPECT_EQ(proxy.Requests()[0].requestLine, "CONNECT " + server.HostAndPort() + " HTTP/1.1");
    // The key travels inside the tunnel only.
    EXPECT_EQ(proxy.Requests()[0].Header("Authorization"), std::nullopt);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].Header("Authorization"), "Bearer sk-tunnelled");
}

// Both http_proxy and all_proxy point at the test proxy, yet plain HTTP to the loopback address
// goes straight to the server and the proxy records nothing.
TEST_F(ChatCompletionTest, PlainHttpToThisMachineNeverGoesThroughAProxy) {
    test::ProxyEnvironment environment;
    test::HttpTestProxy proxy;
    HttpsTestServer server(HttpsTestServer::Mode::kPlainHttp);
    server.SetReply(Completion("\"direct\""));
    const std::string proxyUrl = "http://" + proxy.HostAndPort();
    environment.Set("http_proxy", proxyUrl);
    environment.Set("all_proxy", proxyUrl);
    Configure(server.Url("/v1"));

    EXPECT_EQ(LookupAnswer("q"), "direct");

    EXPECT_TRUE(proxy.Requests().empty());
    EXPECT_EQ(server.Requests().size(), 1u);
}

// The built-in service honours the upper-case HTTPS_PROXY name too, tunnelling with CONNECT. No
// chat.ini is written here, so the url reads empty and the lookup goes to the built-in service.
TEST_F(ChatCompletionTest, BuiltInServiceIsReachedThroughTheUsersProxy) {
    test::ProxyEnvironment environment;
    test::HttpTestProxy proxy;
    HttpsTestServer builtIn;
    builtIn.SetReply({.body = R"({"data":[{"value":{"answer":"proxied"}}]})"});
    setenv("TAVELO_ANSWER_URL", builtIn.Url().c_str(), 1);
    environment.Set("HTTPS_PROXY", "http://" + proxy.HostAndPort());

    const Text answer = LookupAnswer("q");
    unsetenv("TAVELO_ANSWER_URL");

    EXPECT_EQ(answer, "proxied");
    ASSERT_EQ(proxy.Requests().size(), 1u);
    EXPECT_EQ(proxy.Requests()[0].requestLine, "CONNECT " + builtIn.HostAndPort() + " HTTP/1.1");
}

}  // namespace
}  // namespace tavelo
