/*
 * Tests FetchModelList against a local test server. Each parameter row sets one canned reply and
 * states the model names expected and a phrase the problem text must hold, or none. Every row also
 * checks that exactly one GET of the models route went out with a Bearer key, and that the key
 * never shows in the problem. Two plain tests cover a refused address and an unreachable port. The
 * last test drives LookupAnswer through a chat.ini with an empty model, so it lists models first
 * and then asks the first one.
 */
#include "answer/ModelList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "answer/AnswerLookup.h"
#include "answer/ChatHistory.h"
#include "answer/TextCodecs.h"
#include "json/JsonDocument.h"
#include "platform/FileSystem.h"
#include "support/HttpsTestServer.h"
#include "support/TempDir.h"

namespace tavelo {
namespace {

using test::HttpsTestServer;
using test::RecordedRequest;
using test::TestReply;

// The key_refused reply repeats this key, so the check after the fetch can show that it is masked.
constexpr const char* kKey = "sk-list-0815";

struct ListCase {
    const char* name;
    TestReply reply;
    std::vector<Text> models;
    std::string problemHas;  // UTF-8; empty: no problem
};

void PrintTo(const ListCase& row, std::ostream* os) {
    *os << row.name;
}

class ModelListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(ModelListTest, ReadsTheListOrSaysWhyThereIsNone) {
    const ListCase& row = GetParam();
    HttpsTestServer server;
    server.SetReply(row.reply);

    const ModelList list = FetchModelList({.url = server.Url("/v1"), .key = kKey});

    EXPECT_EQ(list.models, row.models);
    if (row.problemHas.empty()) {
        EXPECT_EQ(list.problem, "");
    } else {
        // Problem texts are GBK, so the UTF-8 phrase is converted before searching, and the
        // failure message converts back for reading.
        EXPECT_NE(list.problem.find(Utf8ToGbk(row.problemHas)), Text::npos)
            << GbkToUtf8(list.problem);
    }
    // Holds for every row, including key_refused, whose reply body contains the key.
    EXPECT_EQ(list.problem.find(kKey), Text::npos);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1U);
    // The /models route is appended to the path of the given url.
    EXPECT_EQ(requests[0].requestLine, "GET /v1/models HTTP/1.1");
    EXPECT_EQ(requests[0].Header("Authorization"), std::string("Bearer ") + kKey);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ModelListTest,
    ::testing::Values(
        ListCase{
            "openai_data_list",
            TestReply::Json(200,
                            R"({"object":"list","data":[{"id":"qwen2.5:1.5b","object":"model"},)"
                            R"({"id":"llama3.2"}]})"),
            {"qwen2.5:1.5b", "llama3.2"},
            ""},
        ListCase{"bare_array_of_objects",
                 TestReply::Json(200, R"([{"id":"a"},{"name":"no id"},{"id":"b"}])"),
                 {"a", "b"},
                 ""},
        ListCase{"bare_array_of_names", TestReply::Json(200, R"(["a","","b"])"), {"a", "b"}, ""},
        ListCase{"chinese_model_name",
                 TestReply::Json(200, R"({"data":[{"id":"通义千问"}]})"),
                 {Utf8ToGbk("通义千问")},
                 ""},
        ListCase{"empty_list", TestReply::Json(200, R"({"data":[]})"), {}, "服务没有列出模型"},
        ListCase{"not_json", TestReply::Json(200, "<html>hello</html>"), {}, "服务没有列出模型"},
        ListCase{"key_refused",
                 TestReply::Json(401, R"({"error":{"message":"bad key sk-list-0815"}})"),
                 {},
                 "密钥被拒绝（HTTP 401）：bad key ***"},
        ListCase{"no_such_route",
                 TestReply::Json(404, "not found"),
                 {},
                 "找不到模型或接口（HTTP 404）"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ModelList, RefusedAddressSaysSoWithoutAsking) {
    // No server runs here, so the problem can come only from the address itself.
    const ModelList list = FetchModelList({.url = "http://example.com/v1"});

    EXPECT_TRUE(list.models.empty());
    EXPECT_NE(list.problem.find(Utf8ToGbk("服务地址不能使用")), Text::npos);
}

TEST(ModelList, NoConnectionSaysSo) {
    // Port 1 on the loopback address is expected to have no listener, which gives a connection
    // failure.
    const ModelList list = FetchModelList({.url = "http://127.0.0.1:1/v1"});

    EXPECT_TRUE(list.models.empty());
    EXPECT_NE(list.problem.find(Utf8ToGbk("连不上服务")), Text::npos);
}

// A question with no model in chat.ini goes to the first model that the service lists.
TEST(ModelList, QuestionWithoutAModelTakesTheFirstListedOne) {
    test::TempDir dir;
    // LookupAnswer reads chat.ini from the run directory, so that directory is pointed at the
    // temporary one and reset at the end. The history is cleared before and after so no other
    // question leaks into the request.
    OverrideRunDirectory(dir.path().string());
    RunHistory().Clear();
    HttpsTestServer server(HttpsTestServer::Mode::kPlainHttp);
    server.SetHandler([](const RecordedRequest& request) {
        if (request.method == "GET") {
            return TestReply::Json(200, R"({"data":[{"id":"first"},{"id":"second"}]})");
        }
        return TestReply::Json(200,
                               R"({"choices":[{"message":{"role":"assistant","content":"ok"}}]})");
    });
    // The empty model= line is what makes LookupAnswer fetch the list before asking.
    test::WriteFileBytes(dir / "chat.ini", "[answer]\nurl=" + server.Url("/v1") + "\nmodel=\n");

    EXPECT_EQ(LookupAnswer("q"), "ok");

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2U);
    EXPECT_EQ(requests[0].target, "/v1/models");
    JsonDocument body;
    ASSERT_TRUE(body.Parse(Utf8ToGbk(requests[1].body)));
    EXPECT_EQ(body.GetText("model"), "first");
    RunHistory().Clear();
    OverrideRunDirectory("");
}

}  // namespace
}  // namespace tavelo
