/*
 * Tests HttpRequest against local HTTPS and plain HTTP test servers and proxies. They cover the
 * request line and headers it sends, how it normalises the method and merges caller headers with
 * its defaults, and that line breaks are never sent. They check how it chooses a proxy from its
 * argument or the environment, which HttpTimeouts limit ends a stalled exchange, the body size cap
 * under each framing, response headers and cookies, redirect rules and calls from several threads.
 * Calls that could hang run through CallInBackground, so a hang fails after kGenerousWait instead
 * of blocking the run. Most cases are table rows printed by name.
 */
#include "answer/HttpRequest.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <future>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "answer/HttpHeaderRules.h"
#include "answer/HttpTimeouts.h"
#include "support/BoundedCall.h"
#include "support/HttpTestProxy.h"
#include "support/HttpsTestServer.h"
#include "support/LoopbackListener.h"
#include "support/ProxyEnvironment.h"

namespace tavelo {
namespace {

using namespace std::chrono_literals;
using test::HttpsTestServer;
using test::HttpTestProxy;
using test::RecordedRequest;
using test::TestReply;

// Calls that must end are waited for this long: far beyond any limit they run under.
constexpr auto kGenerousWait = 60s;

// The exact User-Agent line HttpRequest adds by default; the header tables compare against it line
// for line.
const std::string kUserAgentLine =
    "User-Agent: Mozilla/5.0 (Windows NT 10.0; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/69.0.3497.100 Safari/537.36";
const std::string kContentTypeLine = "Content-Type: application/x-www-form-urlencoded";
// The default lines, in the order sent when the caller gives no headers at all; Host comes before
// them and is checked separately because it carries the server's port.
const std::vector<std::string> kDefaultLines = {
    "Accept: */*",    "Accept-language: zh-cn", kUserAgentLine,
    kContentTypeLine, "Connection: Keep-Alive", "Cache-Control: no-cache"};

// Rows print as their names in test listings and failures.
template <typename Row>
std::string RowName(const ::testing::TestParamInfo<Row>& info) {
    // gtest instance names allow only letters, digits and underscores, which is why every row name
    // is written with underscores.
    return info.param.name;
}

// The outcome of a call run on a thread of its own.
struct BackgroundCall {
    // false when the call was left behind after kGenerousWait; body and seconds then keep their
    // empty and zero values.
    bool ended = false;
    ByteArray body;
    // Wall time the call took; the limit tests compare it against HttpTimeoutsFor.
    std::chrono::duration<double> seconds{};
};

// A call that has not ended after kGenerousWait is left behind: `ended` stays false.
BackgroundCall CallInBackground(std::string url, HttpRequestArgs args) {
    // url and args are captured by value, so a call left running refers to nothing in this frame;
    // mutable lets HttpRequest write its outcome into the captured args.
    const auto call =
        test::CallWithin(kGenerousWait, [url, args]() mutable { return HttpRequest(url, args); });
    // An empty result means CallWithin stopped waiting before the call returned.
    if (!call) {
        return {};
    }
    return {.ended = true, .body = call->value, .seconds = call->seconds};
}

class HttpRequestTest : public ::testing::Test {
protected:
    // One HTTPS test server per test, started by the fixture; tests that need a second server
    // start their own.
    HttpsTestServer server_;
};

TEST_F(HttpRequestTest, OmittedArgumentsSendAGetWithTheDefaultHeadersInOrder) {
    server_.SetReply({.body = "hello"});
    HttpRequestArgs args;

    // The percent escapes and the trailing & must reach the server unchanged, as the request line
    // check below shows.
    EXPECT_EQ(HttpRequest(server_.Url("/quark/1/ai?format=json&q=%61%20%62&"), args), "hello");

    // An omitted method is written back into args as GET.
    EXPECT_EQ(args.method, "GET");
    const std::vector<RecordedRequest> requests = server_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].requestLine, "GET /quark/1/ai?format=json&q=%61%20%62& HTTP/1.1");
    // Host comes first, then the six defaults in kDefaultLines order.
    std::vector<std::string> expected = {"Host: " + server_.HostAndPort()};
    expected.insert(expected.end(), kDefaultLines.begin(), kDefaultLines.end());
    EXPECT_EQ(requests[0].headerLines, expected);
    EXPECT_EQ(requests[0].body, "");
}

// One method row: method and data go in; methodAfter is what args.method holds once the call
// returns.
struct MethodCase {
    const char* name;
    Text method;
    Text data;
    Text methodAfter;    // the caller's variable after the call
    std::string sentAs;  // the method the server saw; empty when nothing was sent
};

void PrintTo(const MethodCase& row, std::ostream* os) {
    *os << row.name;
}

class HttpMethodTest : public HttpRequestTest, public ::testing::WithParamInterface<MethodCase> {};

TEST_P(HttpMethodTest, NormalisesTheMethodAndSendsTheData) {
    const MethodCase& row = GetParam();
    server_.SetReply({.body = "ok"});
    HttpRequestArgs args{.method = row.method, .data = row.data};

    const ByteArray body = HttpRequest(server_.Url("/m"), args);

    EXPECT_EQ(args.method, row.methodAfter);
    const std::vector<RecordedRequest> requests = server_.Requests();
    // An empty sentAs marks a method refused before sending: the body comes back empty and the
    // server records nothing.
    if (row.sentAs.empty()) {
        EXPECT_EQ(body, "");
        EXPECT_TRUE(requests.empty());
        return;
    }
    EXPECT_EQ(body, "ok");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, row.sentAs);
    EXPECT_EQ(requests[0].body, row.data);
    // The body goes with the default content type only, nothing of the client's own.
    std::vector<std::string> expected = kDefaultLines;
    // Host and Content-Length are left out because they vary with the server's port and with the
    // data.
    EXPECT_EQ(requests[0].HeaderLinesWithout({"Host", "Content-Length"}), expected);
}

// Methods are upper-cased and written back; a method that is not a plain token is neither sent nor
// changed.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpMethodTest,
    ::testing::Values(MethodCase{"empty_is_get", "", "", "GET", "GET"},
                      MethodCase{"post_in_lower_case", "post", "a=1&b=2", "POST", "POST"},
                      MethodCase{"post_without_data", "Post", "", "POST", "POST"},
                      MethodCase{"other_method_with_data", "put", "x", "PUT", "PUT"},
                      MethodCase{"other_method_without_data", "Delete", "", "DELETE", "DELETE"},
                      // The second byte of a two-byte character is not a letter, however it looks.
                      MethodCase{"two_byte_character_kept", "p\x81\x61", "", "P\x81\x61", ""},
                      MethodCase{"not_a_token_is_not_sent", "GET / HTTP/1.1\r\nX:", "",
                                 "GET / HTTP/1.1\r\nX:", ""}),
    RowName<MethodCase>);

// headers is the caller's text of CRLF-separated lines, cookie the value for a Cookie line.
struct HeaderCase {
    const char* name;
    Text headers;
    Text cookie;
    std::vector<std::string> expected;  // the lines the server received, "Host" left out
};

void PrintTo(const HeaderCase& row, std::ostream* os) {
    *os << row.name;
}

class RequestHeaderTest : public HttpRequestTest,
                          public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(RequestHeaderTest, SendsTheseHeaderLinesInOrder) {
    const HeaderCase& row = GetParam();
    HttpRequestArgs args{.headers = row.headers, .cookie = row.cookie};

    HttpRequest(server_.Url("/h"), args);

    const std::vector<RecordedRequest> requests = server_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].HeaderLinesWithout({"Host"}), row.expected);
}

// Joins two lists so that a row can keep its own lines apart from the defaults that follow;
// Lines({"a"}, {"b"}) gives {"a", "b"}.
std::vector<std::string> Lines(std::initializer_list<std::string> first,
                               std::initializer_list<std::string> then = {}) {
    std::vector<std::string> lines(first);
    lines.insert(lines.end(), then);
    return lines;
}

// With caller headers, the caller's lines go first in their own order. After them come Accept,
// Accept-language, Content-Type and User-Agent, in that order, each only where the caller did not
// name it with the same case, and Connection and Cache-Control are left out. Within a line the
// value follows the last name. An empty value is sent as "X:", and a line without a colon is
// skipped. A field with a line break is dropped whole. Cookie comes last, and the bdtb row gets
// neither defaults nor its cookie.
INSTANTIATE_TEST_SUITE_P(
    Cases, RequestHeaderTest,
    ::testing::Values(
        HeaderCase{"defaults_with_cookie", "", "k=v",
                   Lines({"Accept: */*", "Accept-language: zh-cn", kUserAgentLine, kContentTypeLine,
                          "Connection: Keep-Alive", "Cache-Control: no-cache", "Cookie: k=v"})},
        HeaderCase{"caller_lines_then_missing_defaults", "Referer: a\r\nAccept: text/html", "",
                   Lines({"Referer: a", "Accept: text/html", "Accept-language: zh-cn",
                          kContentTypeLine, kUserAgentLine})},
        HeaderCase{"value_follows_the_last_name", "X-A: 1 X-A: 2\r\nX-B: a: b", "",
                   Lines({"X-A: 2", "X-B: a: b"}, {"Accept: */*", "Accept-language: zh-cn",
                                                   kContentTypeLine, kUserAgentLine})},
        HeaderCase{"mentions_are_case_sensitive", "accept: text/html\r\nAccept-language: en", "",
                   Lines({"accept: text/html", "Accept-language: en", "Accept: */*",
                          "Accept-language: zh-cn", kContentTypeLine, kUserAgentLine})},
        HeaderCase{"cookie_after_the_added_defaults", "X: 1", "k=v",
                   Lines({"X: 1", "Accept: */*", "Accept-language: zh-cn", kContentTypeLine,
                          kUserAgentLine, "Cookie: k=v"})},
        HeaderCase{"bdtb_gets_nothing_added", "User-Agent: bdtb for Android 1.0", "k=v",
                   Lines({"User-Agent: bdtb for Android 1.0"})},
        HeaderCase{"lines_without_colon_skipped", "NoColon\r\nX: 1\r\n", "",
                   Lines({"X: 1", "Accept: */*", "Accept-language: zh-cn", kContentTypeLine,
                          kUserAgentLine})},
        HeaderCase{"empty_value_still_sent", "X: ", "",
                   Lines({"X:", "Accept: */*", "Accept-language: zh-cn", kContentTypeLine,
                          kUserAgentLine})},
        // A line break inside a field would let the text write headers of its own.
        HeaderCase{"line_break_inside_value_dropped", "X: a\nInjected: 1\r\nY: 2", "",
                   Lines({"Y: 2", "Accept: */*", "Accept-language: zh-cn", kContentTypeLine,
                          kUserAgentLine})},
        HeaderCase{"line_break_inside_cookie_dropped", "", "a=1\r\nInjected: 1",
                   Lines({"Accept: */*", "Accept-language: zh-cn", kUserAgentLine, kContentTypeLine,
                          "Connection: Keep-Alive", "Cache-Control: no-cache"})}),
    RowName<HeaderCase>);

// credentials are appended to the proxy's host:port, so ":user:pa ss" makes four colon-separated
// parts; authorization is the Proxy-Authorization value the proxy should receive, or none.
struct ProxyCase {
    const char* name;
    HttpsTestServer::Mode target;
    std::string credentials;  // what follows "127.0.0.1:PORT" in the proxy text
    std::optional<std::string> authorization;
    bool reachesTarget;
};

void PrintTo(const ProxyCase& row, std::ostream* os) {
    *os << row.name;
}

class ProxyTest : public ::testing::TestWithParam<ProxyCase> {};

TEST_P(ProxyTest, RoutesThroughTheProxyWithCredentialsOnlyForFourParts) {
    const ProxyCase& row = GetParam();
    HttpTestProxy proxy;
    HttpsTestServer target(row.target);
    target.SetReply({.body = "through"});
    // Only the proxy text varies between rows; its host and port come from the proxy started for
    // this test.
    HttpRequestArgs args{.proxy = proxy.HostAndPort() + row.credentials};

    const ByteArray body = HttpRequest(target.Url("/p"), args);

    const std::vector<RecordedRequest> seenByProxy = proxy.Requests();
    const std::vector<RecordedRequest> seenByTarget = target.Requests();
    // A proxy text that is refused ends the call empty before anything reaches either the proxy or
    // the target.
    if (!row.reachesTarget) {
        EXPECT_EQ(body, "");
        EXPECT_TRUE(seenByProxy.empty());
        EXPECT_TRUE(seenByTarget.empty());
        return;
    }
    EXPECT_EQ(body, "through");
    ASSERT_EQ(seenByProxy.size(), 1u);
    ASSERT_EQ(seenByTarget.size(), 1u);
    // HTTPS goes through a CONNECT tunnel to host:port; plain HTTP is forwarded with the absolute
    // URL in the request line.
    if (row.target == HttpsTestServer::Mode::kHttps) {
        EXPECT_EQ(seenByProxy[0].requestLine, "CONNECT " + target.HostAndPort() + " HTTP/1.1");
        // The credentials are the proxy's: they never travel through the tunnel.
        EXPECT_EQ(seenByTarget[0].Header("Proxy-Authorization"), std::nullopt);
    } else {
        EXPECT_EQ(seenByProxy[0].requestLine, "GET " + target.Url("/p") + " HTTP/1.1");
    }
    // Checked on the request the proxy itself received: the CONNECT for HTTPS, the forwarded GET
    // for plain HTTP.
    EXPECT_EQ(seenByProxy[0].Header("Proxy-Authorization"), row.authorization);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProxyTest,
    ::testing::Values(
        ProxyCase{"two_parts_tunnel", HttpsTestServer::Mode::kHttps, "", std::nullopt, true},
        ProxyCase{"four_parts_tunnel", HttpsTestServer::Mode::kHttps, ":user:pa ss",
                  "Basic dXNlcjpwYSBzcw==", true},
        ProxyCase{"four_parts_plain_forward", HttpsTestServer::Mode::kPlainHttp, ":user:pa ss",
                  "Basic dXNlcjpwYSBzcw==", true},
        // Three or five parts go to the proxy setting whole, which names no usable proxy.
        ProxyCase{"three_parts", HttpsTestServer::Mode::kHttps, ":user", std::nullopt, false},
        ProxyCase{"five_parts", HttpsTestServer::Mode::kHttps, ":user:pa:ss", std::nullopt, false}),
    RowName<ProxyCase>);

// direct is passed as args.direct; throughEnvironmentProxy says whether the proxy named in the
// environment should see the request.
struct EnvironmentProxyCase {
    const char* name;
    HttpsTestServer::Mode target;
    std::vector<std::pair<const char*, std::string>> variables;  // "PROXY" stands for the proxy
    bool explicitProxy;  // a second proxy given as the argument
    bool direct;
    bool throughEnvironmentProxy;
};

void PrintTo(const EnvironmentProxyCase& row, std::ostream* os) {
    *os << row.name;
}

class EnvironmentProxyTest : public ::testing::TestWithParam<EnvironmentProxyCase> {};

TEST_P(EnvironmentProxyTest, NoProxyArgumentFollowsTheUsersProxyEnvironment) {
    const EnvironmentProxyCase& row = GetParam();
    test::ProxyEnvironment environment;
    HttpTestProxy proxy;
    // A second proxy, used only by the explicit_proxy_wins row, shows that the argument takes
    // precedence over the environment.
    HttpTestProxy argumentProxy;
    HttpsTestServer target(row.target);
    target.SetReply({.body = "answer"});
    for (const auto& [name, value] : row.variables) {
        environment.Set(name, value == "PROXY" ? "http://" + proxy.HostAndPort() : value);
    }
    // An empty proxy argument means none is given, which is the case in which the environment
    // applies.
    HttpRequestArgs args{.proxy = row.explicitProxy ? argumentProxy.HostAndPort() : "",
                         .direct = row.direct};

    // Every row must reach the target, whichever way the request goes.
    EXPECT_EQ(HttpRequest(target.Url("/p"), args), "answer");

    ASSERT_EQ(target.Requests().size(), 1u);
    // Exactly one of the three routes, the environment proxy, the argument proxy or a direct
    // connection, carries each row's single request.
    EXPECT_EQ(proxy.Requests().size(), row.throughEnvironmentProxy ? 1u : 0u);
    EXPECT_EQ(argumentProxy.Requests().size(), row.explicitProxy ? 1u : 0u);
    if (row.throughEnvironmentProxy) {
        EXPECT_EQ(proxy.Requests()[0].requestLine,
                  row.target == HttpsTestServer::Mode::kHttps
                      ? "CONNECT " + target.HostAndPort() + " HTTP/1.1"
                      : "GET " + target.Url("/p") + " HTTP/1.1");
    }
}

// Lower- and upper-case variable names both apply. http_proxy covers only plain HTTP, while
// https_proxy and all_proxy cover HTTPS. A no_proxy that names the host, or NO_PROXY set to *,
// makes the call go direct. An explicit proxy argument or direct overrides the environment.
INSTANTIATE_TEST_SUITE_P(
    Cases, EnvironmentProxyTest,
    ::testing::Values(EnvironmentProxyCase{"https_proxy_tunnels",
                                           HttpsTestServer::Mode::kHttps,
                                           {{"https_proxy", "PROXY"}},
                                           false,
                                           false,
                                           true},
                      EnvironmentProxyCase{"upper_case_HTTPS_PROXY",
                                           HttpsTestServer::Mode::kHttps,
                                           {{"HTTPS_PROXY", "PROXY"}},
                                           false,
                                           false,
                                           true},
                      EnvironmentProxyCase{"http_proxy_forwards_plain_http",
                                           HttpsTestServer::Mode::kPlainHttp,
                                           {{"http_proxy", "PROXY"}},
                                           false,
                                           false,
                                           true},
                      EnvironmentProxyCase{"http_proxy_leaves_https_alone",
                                           HttpsTestServer::Mode::kHttps,
                                           {{"http_proxy", "PROXY"}},
                                           false,
                                           false,
                                           false},
                      EnvironmentProxyCase{"all_proxy",
                                           HttpsTestServer::Mode::kHttps,
                                           {{"all_proxy", "PROXY"}},
                                           false,
                                           false,
                                           true},
                      EnvironmentProxyCase{
                          "no_proxy_names_the_host",
                          HttpsTestServer::Mode::kHttps,
                          {{"https_proxy", "PROXY"}, {"no_proxy", "localhost,127.0.0.1"}},
                          false,
                          false,
                          false},
                      EnvironmentProxyCase{"NO_PROXY_star",
                                           HttpsTestServer::Mode::kPlainHttp,
                                           {{"http_proxy", "PROXY"}, {"NO_PROXY", "*"}},
                                           false,
                                           false,
                                           false},
                      EnvironmentProxyCase{"explicit_proxy_wins",
                                           HttpsTestServer::Mode::kHttps,
                                           {{"https_proxy", "PROXY"}},
                                           true,
                                           false,
                                           false},
                      EnvironmentProxyCase{"direct_ignores_the_environment",
                                           HttpsTestServer::Mode::kHttps,
                                           {{"https_proxy", "PROXY"}, {"all_proxy", "PROXY"}},
                                           false,
                                           true,
                                           false}),
    RowName<EnvironmentProxyCase>);

TEST_F(HttpRequestTest, StatusOfTheFinalResponseComesBack) {
    HttpsTestServer target;
    target.SetReply({.status = 201, .body = "made"});
    // server_ redirects to the second server, which answers 201.
    server_.SetReply(TestReply::Redirect(target.Url("/made")));
    HttpRequestArgs args;

    EXPECT_EQ(HttpRequest(server_.Url("/"), args), "made");
    // The status is the one of the response after the redirect, not of the redirect itself.
    EXPECT_EQ(args.responseStatus, 201);

    HttpRequestArgs failed;
    // A port where nothing listens gives no response, so the status stays 0.
    HttpRequest("https://127.0.0.1:1/", failed);
    EXPECT_EQ(failed.responseStatus, 0);
}

TEST(HttpRequestRedirects, HttpsOnlyRedirectsRefuseALeadToPlainHttp) {
    HttpsTestServer start(HttpsTestServer::Mode::kPlainHttp);
    HttpsTestServer plain(HttpsTestServer::Mode::kPlainHttp);
    HttpsTestServer secure;
    plain.SetReply({.body = "plain"});
    secure.SetReply({.body = "secure"});

    start.SetReply(TestReply::Redirect(plain.Url("/"), 307));
    // Under httpsRedirectsOnly, a 307 to plain HTTP ends the call empty before the plain server is
    // contacted; without the flag the same redirect is followed.
    EXPECT_EQ(HttpRequest(start.Url("/"), {.httpsRedirectsOnly = true}), "");
    EXPECT_TRUE(plain.Requests().empty());
    // The start here is plain HTTP; from an HTTPS start, a lead to plain HTTP is refused even
    // without the flag (see RefusedRedirectTest).
    EXPECT_EQ(HttpRequest(start.Url("/"), {}), "plain");

    start.SetReply(TestReply::Redirect(secure.Url("/"), 307));
    // Under the flag, a redirect to HTTPS is still followed.
    EXPECT_EQ(HttpRequest(start.Url("/"), {.httpsRedirectsOnly = true}), "secure");
}

TEST_F(HttpRequestTest, ServerThatNeverAnswersEndsTheCallEmpty) {
    server_.SetReply({.neverAnswer = true});

    // With the server holding the request unanswered, only a limit can end the call.
    const BackgroundCall call = CallInBackground(server_.Url("/"), {.timeoutMs = 300});

    EXPECT_TRUE(call.ended);
    EXPECT_EQ(call.body, "");
}

TEST_F(HttpRequestTest, TricklingServerIsCutOffByTheLimitOnTheWholeExchange) {
    // A byte every 100 ms keeps every single phase alive: 10000 of them would take 1000 s.
    server_.SetReply({.body = std::string(10000, 'x'), .trickleDelay = 100ms});

    // A 200 ms timeout makes the phase limit 200 ms and the whole-exchange limit 800 ms.
    const BackgroundCall call = CallInBackground(server_.Url("/"), {.timeoutMs = 200});

    EXPECT_TRUE(call.ended);
    EXPECT_EQ(call.body, "");
    // Cut by that limit (four times the time-out, 800 ms), not by the phase limit of 200 ms.
    EXPECT_GT(call.seconds.count(), 0.5);
}

// Which of the limits of HttpTimeouts ends an exchange, told by when it ends: a phase limit
// ends it after that limit and well before the whole-exchange limit (halfway there at the
// latest, which leaves a second for libcurl's whole-second stall check and more for a busy
// machine).
enum class Limit { kConnect, kStall };

// One row: limit names the limit expected to end the call, and timeoutMs is passed to HttpRequest
// as is.
struct LimitCase {
    const char* name;
    Limit limit;
    std::int32_t timeoutMs;
    // The server's reply; with `handshakeStalls`, no server speaks TLS at all.
    TestReply reply;
    bool handshakeStalls = false;
};

void PrintTo(const LimitCase& row, std::ostream* os) {
    *os << row.name;
}

class LimitThatEndsTheExchange : public HttpRequestTest,
                                 public ::testing::WithParamInterface<LimitCase> {};

TEST_P(LimitThatEndsTheExchange, IsTheOneNamed) {
    const LimitCase& c = GetParam();
    // Accepts the connection and never takes part in a TLS handshake.
    test::LoopbackListener silent(
        [](test::LoopbackConnection& connection) { connection.HoldUntilClosed(); });
    server_.SetReply(c.reply);
    // Only the stalled-handshake row goes to the silent listener; server_ still runs but gets no
    // request, as the last check expects.
    const std::string url = c.handshakeStalls
                                ? "https://127.0.0.1:" + std::to_string(silent.Port()) + "/"
                                : server_.Url("/");

    const BackgroundCall call = CallInBackground(url, {.timeoutMs = c.timeoutMs});

    ASSERT_TRUE(call.ended);
    EXPECT_EQ(call.body, "");
    const HttpTimeouts limits = HttpTimeoutsFor(c.timeoutMs);
    // The stall limit is counted in whole seconds, the connect limit in ms. For 2000 ms both come
    // to 2 s and the whole-exchange limit is 8 s, so every row must end between 2 s and (2 + 8) /
    // 2 = 5 s.
    const double phase = c.limit == Limit::kStall ? static_cast<double>(limits.stallSeconds)
                                                  : static_cast<double>(limits.phaseMs) / 1000;
    const double whole = static_cast<double>(limits.wholeMs) / 1000;
    EXPECT_GE(call.seconds.count(), phase);
    EXPECT_LT(call.seconds.count(), (phase + whole) / 2)
        << "the exchange ran on towards the whole-exchange limit of " << whole << " s";
    // A handshake that never completes never gets as far as an HTTP request.
    EXPECT_EQ(server_.Requests().size(), c.handshakeStalls ? 0u : 1u);
}

// The last row sends one body byte and then pauses 60 s, so the stall limit, not the connect
// limit, has to end it.
INSTANTIATE_TEST_SUITE_P(
    Cases, LimitThatEndsTheExchange,
    ::testing::Values(
        LimitCase{
            "handshake_never_made_ends_at_the_connect_limit", Limit::kConnect, 2000, {}, true},
        LimitCase{"no_answer_ends_at_the_stall_limit", Limit::kStall, 2000, {.neverAnswer = true}},
        LimitCase{"body_that_stops_ends_at_the_stall_limit",
                  Limit::kStall,
                  2000,
                  {.body = "x", .trickleDelay = 60s}}),
    RowName<LimitCase>);

// expected holds phase ms, stall seconds and whole-exchange ms, in that order.
struct TimeoutCase {
    const char* name;
    std::int32_t timeoutMs;
    HttpTimeouts expected;
};

void PrintTo(const TimeoutCase& row, std::ostream* os) {
    *os << row.name;
}

class TimeoutLimits : public ::testing::TestWithParam<TimeoutCase> {};

TEST_P(TimeoutLimits, FollowFromTheTimeout) {
    const auto& c = GetParam();
    EXPECT_EQ(HttpTimeoutsFor(c.timeoutMs), c.expected);
}

// Zero or negative takes 5000 ms. Otherwise the phase is the timeout, the stall is the timeout
// rounded up to whole seconds, and the whole is four times the timeout. 1500 ms gives 1500, 2 s
// and 6000. The largest row's stall is INT32_MAX / 1000 rounded up to 2147484, and its whole
// limit, 4 × INT32_MAX, lies beyond int32.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimeoutLimits,
    ::testing::Values(
        TimeoutCase{"zero_means_the_default", 0, {5000, 5, 20000}},
        TimeoutCase{"negative_means_the_default", -7, {5000, 5, 20000}},
        TimeoutCase{"lowest_negative", std::numeric_limits<std::int32_t>::min(), {5000, 5, 20000}},
        TimeoutCase{"one_ms_stalls_for_a_whole_second", 1, {1, 1, 4}},
        TimeoutCase{"part_of_a_second_rounds_up", 1500, {1500, 2, 6000}},
        TimeoutCase{"whole_seconds", 3000, {3000, 3, 12000}},
        TimeoutCase{"largest",
                    std::numeric_limits<std::int32_t>::max(),
                    {2147483647L, 2147484L, 4L * 2147483647L}}),
    RowName<TimeoutCase>);

TEST_F(HttpRequestTest, ZeroOrNegativeTimeoutWaitsTheDefaultFiveSeconds) {
    server_.SetReply({.neverAnswer = true});

    // The zero and negative calls run at the same time, one through std::async, so the test waits
    // about one default limit instead of two.
    auto zero = std::async(std::launch::async,
                           [&] { return CallInBackground(server_.Url("/"), {.timeoutMs = 0}); });
    const BackgroundCall negative = CallInBackground(server_.Url("/"), {.timeoutMs = -7});
    const BackgroundCall zeroCall = zero.get();

    // How long they wait is HttpTimeoutsFor's (see TimeoutLimits); here, that they end.
    for (const BackgroundCall& call : {zeroCall, negative}) {
        EXPECT_TRUE(call.ended);
        EXPECT_EQ(call.body, "");
    }
}

struct BodyCase {
    const char* name;
    TestReply reply;
    // The body expected: this piece, this many times over (rows stay small while bodies are
    // megabytes long).
    std::string expected;
    // A count of 1 means the piece is the whole body.
    std::size_t expectedRepeat = 1;
};

void PrintTo(const BodyCase& row, std::ostream* os) {
    *os << row.name;
}

class ResponseBodyTest : public HttpRequestTest, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(ResponseBodyTest, ReturnsTheWholeBodyOrNothing) {
    server_.SetReply(GetParam().reply);

    // A 20 s limit leaves room to move bodies of several MiB to the local server.
    const ByteArray body = HttpRequest(server_.Url("/b"), {.timeoutMs = 20000});

    const std::string_view piece = GetParam().expected;
    // Size first, then each piece-sized slice, so a mismatch reports its byte offset; with an
    // empty expected piece the size check alone decides, since the loop never runs.
    ASSERT_EQ(body.size(), piece.size() * GetParam().expectedRepeat);
    for (std::size_t at = 0; at < body.size(); at += piece.size()) {
        ASSERT_EQ(std::string_view(body).substr(at, piece.size()), piece) << "at byte " << at;
    }
}

// Bodies at and beyond the 8 MiB limit are made of this piece.
const std::string kPiece(64 * 1024, 'p');
// 8 MiB / 64 KiB = 128 pieces make exactly the limit; one more makes 8 MiB + 64 KiB.
constexpr std::size_t kPiecesInLimit = 8 * 1024 * 1024 / (64 * 1024);

// Error statuses still give their bodies, and a zero byte inside a body is kept. A body over the
// limit under any framing, or one the server cuts short, gives nothing at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResponseBodyTest,
    ::testing::Values(
        BodyCase{"error_page", {.status = 404, .body = "<html>gone</html>"}, "<html>gone</html>"},
        BodyCase{"server_error", {.status = 500, .body = "oops"}, "oops"},
        BodyCase{"empty", {}, ""},
        BodyCase{"zero_byte_inside", {.body = std::string("a\0b", 3)}, std::string("a\0b", 3)},
        BodyCase{"chunked",
                 {.body = "abc", .bodyRepeat = 3, .framing = TestReply::Framing::kChunked},
                 "abcabcabc"},
        BodyCase{"until_close",
                 {.body = "all of it", .framing = TestReply::Framing::kUntilClose},
                 "all of it"},
        BodyCase{"exactly_the_limit",
                 {.body = kPiece, .bodyRepeat = kPiecesInLimit},
                 kPiece,
                 kPiecesInLimit},
        BodyCase{"over_the_limit", {.body = kPiece, .bodyRepeat = kPiecesInLimit + 1}, ""},
        BodyCase{"over_the_limit_chunked",
                 {.body = kPiece,
                  .bodyRepeat = kPiecesInLimit + 1,
                  .framing = TestReply::Framing::kChunked},
                 ""},
        BodyCase{"over_the_limit_until_close",
                 {.body = kPiece,
                  .bodyRepeat = kPiecesInLimit + 1,
                  .framing = TestReply::Framing::kUntilClose},
                 ""},
        BodyCase{
            "closed_mid_body", {.body = std::string(1000, 'c'), .closeAfterBodyBytes = 100}, ""},
        BodyCase{"closed_mid_chunked_body",
                 {.body = std::string(1000, 'c'),
                  .framing = TestReply::Framing::kChunked,
                  .closeAfterBodyBytes = 100},
                 ""}),
    RowName<BodyCase>);

TEST_F(HttpRequestTest, TextFormDecodesUtf8IntoCodePage936) {
    server_.SetReply({.body = "\xE4\xBD\xA0\xE5\xA5\xBD"});

    // The server sends UTF-8, and HttpRequestText must hand back the same text re-encoded in code
    // page 936.
    EXPECT_EQ(HttpRequestText(server_.Url("/")), "\xC4\xE3\xBA\xC3");
}

TEST_F(HttpRequestTest, ReturnsTheResponseHeadersAndCollectsCookiesOnlyWhenAsked) {
    server_.SetReply({.headers = {{"Set-Cookie", "a=1; path=/"},
                                  {"Set-Cookie", "b=2; path=/"},
                                  {"X-Other", "1"}},
                      .body = "ok"});
    // An empty responseCookies asks for cookies to be collected, "off" leaves the field as it is,
    // and an omitted field stays nullopt.
    HttpRequestArgs collecting{.responseCookies = ""};
    HttpRequestArgs off{.responseCookies = "off"};
    HttpRequestArgs omitted;

    HttpRequest(server_.Url("/"), collecting);
    HttpRequest(server_.Url("/"), off);
    HttpRequest(server_.Url("/"), omitted);

    // Headers come back as CRLF-ended lines in the order received, the server's own Content-Length
    // and Connection included.
    EXPECT_EQ(collecting.responseHeaders,
              "Set-Cookie: a=1; path=/\r\nSet-Cookie: b=2; path=/\r\nX-Other: 1\r\n"
              "Content-Length: 2\r\nConnection: close\r\n");
    // Each cookie is taken up to its semicolon and followed by "; ".
    EXPECT_EQ(collecting.responseCookies, "a=1; b=2; ");
    // Response headers are filled in even when cookie collection is off.
    EXPECT_EQ(off.responseHeaders, collecting.responseHeaders);
    EXPECT_EQ(off.responseCookies, "off");
    EXPECT_EQ(omitted.responseCookies, std::nullopt);
}

TEST_F(HttpRequestTest, FailedExchangeEmptiesTheResponseHeadersAndCookies) {
    server_.SetReply({.neverAnswer = true});
    // Stale values are set up front to show that a failed call overwrites them with empty text.
    HttpRequestArgs args{
        .timeoutMs = 100, .responseHeaders = "stale", .responseCookies = "stale=1; "};

    EXPECT_EQ(HttpRequest(server_.Url("/"), args), "");

    EXPECT_EQ(args.responseHeaders, "");
    EXPECT_EQ(args.responseCookies, "");
}

struct CookieCase {
    const char* name;
    Text responseHeaders;
    Text expected;
};

void PrintTo(const CookieCase& row, std::ostream* os) {
    *os << row.name;
}

class ResponseCookieTest : public ::testing::TestWithParam<CookieCase> {};

TEST_P(ResponseCookieTest, PicksTheCookieOfEverySetCookieLine) {
    EXPECT_EQ(CookiesFromResponseHeaders(GetParam().responseHeaders), GetParam().expected);
}

// Each Set-Cookie line gives its text up to the first semicolon, trimmed at both ends (ideographic
// spaces included), followed by "; ". A line without a semicolon gives an empty entry. The header
// name matches only with that exact case.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResponseCookieTest,
    ::testing::Values(
        CookieCase{"two_cookies", "Set-Cookie: a=1; path=/\r\nSet-Cookie: b=2; path=/\r\n",
                   "a=1; b=2; "},
        CookieCase{"no_semicolon_gives_an_empty_entry", "Set-Cookie: c=3\r\n", "; "},
        CookieCase{"other_lines_ignored", "X-Other: 1\r\nSet-Cookie: a=1;\r\nVary: *\r\n", "a=1; "},
        CookieCase{"name_is_case_sensitive", "set-cookie: a=1;\r\n", ""},
        CookieCase{"ideographic_spaces_trimmed", "Set-Cookie:\xA1\xA1 d=\xD6\xD0 \xA1\xA1;\r\n",
                   "d=\xD6\xD0; "},
        CookieCase{"no_headers", "", ""}),
    RowName<CookieCase>);

TEST_F(HttpRequestTest, FollowsRedirectsAndKeepsOnlyTheFinalHeaders) {
    server_.SetHandler([](const RecordedRequest& request) {
        if (request.target == "/start") {
            // A relative Location, resolved against the same server.
            return TestReply::Redirect("/end");
        }
        return TestReply{.headers = {{"X-Final", "1"}}, .body = "arrived"};
    });
    HttpRequestArgs args;

    EXPECT_EQ(HttpRequest(server_.Url("/start"), args), "arrived");

    // Only the final response's headers remain; those of the redirect are dropped.
    EXPECT_EQ(args.responseHeaders, "X-Final: 1\r\nContent-Length: 7\r\nConnection: close\r\n");
    // One request for the redirect and one for the end.
    EXPECT_EQ(server_.Requests().size(), 2u);
}

struct RedirectChainCase {
    const char* name;
    int hops;
    std::string expected;
};

void PrintTo(const RedirectChainCase& row, std::ostream* os) {
    *os << row.name;
}

class RedirectChainTest : public HttpRequestTest,
                          public ::testing::WithParamInterface<RedirectChainCase> {};

TEST_P(RedirectChainTest, FollowsAtMostTenRedirects) {
    const int hops = GetParam().hops;
    // The server at /n redirects to /n+1 while n < hops, so hops counts the redirects: ten are
    // followed, and an eleventh makes the call return empty.
    server_.SetHandler([hops](const RecordedRequest& request) {
        const int hop = std::stoi(request.target.substr(1));
        return hop < hops ? TestReply::Redirect("/" + std::to_string(hop + 1))
                          : TestReply{.body = "end"};
    });

    EXPECT_EQ(HttpRequest(server_.Url("/0")), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, RedirectChainTest,
                         ::testing::Values(RedirectChainCase{"ten", 10, "end"},
                                           RedirectChainCase{"eleven", 11, ""}),
                         RowName<RedirectChainCase>);

struct RefusedRedirectCase {
    const char* name;
    std::string location;  // "PLAIN" stands for the plain HTTP server's address
};

void PrintTo(const RefusedRedirectCase& row, std::ostream* os) {
    *os << row.name;
}

class RefusedRedirectTest : public HttpRequestTest,
                            public ::testing::WithParamInterface<RefusedRedirectCase> {};

TEST_P(RefusedRedirectTest, RefusesRedirectsAwayFromHttps) {
    HttpsTestServer plain(HttpsTestServer::Mode::kPlainHttp);
    plain.SetReply({.body = "downgraded"});
    // PLAIN is replaced by the plain server's URL, whose port is known only at run time.
    const std::string location =
        GetParam().location == "PLAIN" ? plain.Url("/") : GetParam().location;
    server_.SetReply(TestReply::Redirect(location));

    // Every redirect away from HTTPS, to another scheme or to plain HTTP, ends the call empty.
    EXPECT_EQ(HttpRequest(server_.Url("/")), "");
    EXPECT_TRUE(plain.Requests().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedRedirectTest,
                         ::testing::Values(RefusedRedirectCase{"file", "file:///etc/hostname"},
                                           RefusedRedirectCase{"ftp", "ftp://127.0.0.1:21/"},
                                           RefusedRedirectCase{"dict", "dict://127.0.0.1:2628/d:x"},
                                           RefusedRedirectCase{"plain_http", "PLAIN"}),
                         RowName<RefusedRedirectCase>);

TEST(HttpRequestSchemeTest, SpeaksOnlyHttpAndHttps) {
    for (const char* url : {"file:///etc/hostname", "ftp://127.0.0.1:21/", "dict://127.0.0.1/"}) {
        // Asked for directly, each of these schemes gives an empty result as well.
        EXPECT_EQ(HttpRequest(url), "") << url;
    }
}

TEST(HttpRequestCertificateTest, UntrustedCertificateFailsBeforeAnyRequest) {
    HttpsTestServer untrusted(HttpsTestServer::Mode::kUntrustedHttps);
    untrusted.SetReply({.body = "should not be read"});

    // The certificate fails during the handshake, so the server never records a request.
    EXPECT_EQ(HttpRequest(untrusted.Url("/")), "");
    EXPECT_TRUE(untrusted.Requests().empty());
}

TEST_F(HttpRequestTest, CallsOnSeveralThreadsShareNothing) {
    // Each reply echoes its request path, so a body that crossed over between threads or calls
    // shows up as a mismatch.
    server_.SetHandler(
        [](const RecordedRequest& request) { return TestReply{.body = request.target}; });
    constexpr int kThreads = 4;
    constexpr int kCallsEach = 3;
    // Each thread writes only its own inner vector, so no lock is needed; the results are read
    // only after every join.
    std::vector<std::vector<ByteArray>> bodies(kThreads);

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int c = 0; c < kCallsEach; ++c) {
                bodies[t].push_back(
                    HttpRequest(server_.Url("/" + std::to_string(t) + "-" + std::to_string(c))));
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }

    for (int t = 0; t < kThreads; ++t) {
        for (int c = 0; c < kCallsEach; ++c) {
            EXPECT_EQ(bodies[t][c], "/" + std::to_string(t) + "-" + std::to_string(c));
        }
    }
}

}  // namespace
}  // namespace tavelo
