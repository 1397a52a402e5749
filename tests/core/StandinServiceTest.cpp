// The project's stand-in service (tools/answer-standin) as a language-model service that
// misbehaves on purpose, each of its flags seen through the service check and the model list.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "answer/ModelList.h"
#include "answer/ServiceCheck.h"
#include "answer/TextCodecs.h"
#include "support/ChildProcess.h"

namespace tavelo {
namespace {

// The stand-in on a port the system chooses, started with `flags`, ended with the object.
class Standin {
public:
    explicit Standin(const std::vector<std::string>& flags) {
        std::vector<std::string> argv{"python3", TAVELO_ANSWER_STANDIN, "0", "--print-port"};
        argv.insert(argv.end(), flags.begin(), flags.end());
        process_ = std::make_unique<test::ChildProcess>(argv, 1);
        port_ = process_->ReadLine(20000);
    }
    // Started is false when no port line arrived in time, so Url must only be used after a passing
    // ASSERT_TRUE(Started()).
    bool Started() const { return !port_.empty(); }
    std::string Url() const { return "http://127.0.0.1:" + port_ + "/v1"; }

private:
    std::unique_ptr<test::ChildProcess> process_;
    std::string port_;
};

struct StandinCase {
    const char* name;
    std::vector<std::string> flags;
    const char* model;
    const char* key;
    ServiceCheckResult result;
    std::string lineHas;  // UTF-8
};

// Lets googletest print a row as its name alone instead of its raw bytes.
void PrintTo(const StandinCase& row, std::ostream* os) {
    *os << row.name;
}

class StandinServiceTest : public ::testing::TestWithParam<StandinCase> {};

// Skipped rather than failed where python3 is not on the path.
TEST_P(StandinServiceTest, CheckTellsWhatTheStandinWasToldToDo) {
    if (!test::ProgramOnPath("python3")) {
        GTEST_SKIP() << "python3 is not installed";
    }
    const StandinCase& row = GetParam();
    const Standin standin(row.flags);
    ASSERT_TRUE(standin.Started());

    const ServiceCheck check =
        CheckChatService({.url = standin.Url(), .model = row.model, .key = row.key});

    // The check's line is code page 936 text, so it is turned into UTF-8 for a readable failure
    // message.
    EXPECT_EQ(check.result, row.result) << GbkToUtf8(check.line);
    // lineHas is written as UTF-8 in the rows and turned into code page 936 before searching the
    // line; for example, wrong_key expects the 401 refusal with its reason.
    EXPECT_NE(check.line.find(Utf8ToGbk(row.lineHas)), Text::npos) << GbkToUtf8(check.line);
    // Only when a key was given: the line must not repeat the key itself, for example "sk-wrong-2"
    // in the wrong_key row.
    if (*row.key != '\0') {
        EXPECT_EQ(check.line.find(row.key), Text::npos);
    }
}

// The lambda names each instance by its row, so failures read as
// Flags/StandinServiceTest.CheckTellsWhatTheStandinWasToldToDo/wrong_key; the first row gives no
// model or key.
INSTANTIATE_TEST_SUITE_P(Flags, StandinServiceTest,
                         ::testing::Values(StandinCase{"answers_with_the_first_listed_model",
                                                       {},
                                                       "",
                                                       "",
                                                       ServiceCheckResult::kAnswered,
                                                       "你说的是：你好"},
                                           StandinCase{"right_key",
                                                       {"--key", "sk-standin-1"},
                                                       "standin",
                                                       "sk-standin-1",
                                                       ServiceCheckResult::kAnswered,
                                                       "你说的是：你好"},
                                           StandinCase{"wrong_key",
                                                       {"--key", "sk-standin-1"},
                                                       "standin",
                                                       "sk-wrong-2",
                                                       ServiceCheckResult::kKeyRefused,
                                                       "密钥被拒绝（HTTP 401）：Invalid API Key"},
                                           StandinCase{"unknown_model",
                                                       {"--known-models-only"},
                                                       "nope",
                                                       "",
                                                       ServiceCheckResult::kModelNotFound,
                                                       "model 'nope' not found"},
                                           StandinCase{
                                               "error_object",
                                               {"--error", "overloaded, try later"},
                                               "standin",
                                               "",
                                               ServiceCheckResult::kNotChatCompletion,
                                               "服务出错（HTTP 500）：overloaded, try later"}),
                         [](const auto& row) { return std::string(row.param.name); });

// The comma-separated --models value must come back as two models in the same order, with an empty
// problem.
TEST(StandinModels, ListsTheChosenModels) {
    if (!test::ProgramOnPath("python3")) {
        GTEST_SKIP() << "python3 is not installed";
    }
    const Standin standin({"--models", "qwen2.5:1.5b,llama3.2"});
    ASSERT_TRUE(standin.Started());

    const ModelList list = FetchModelList({.url = standin.Url()});

    EXPECT_EQ(list.models, (std::vector<Text>{"qwen2.5:1.5b", "llama3.2"}));
    EXPECT_EQ(list.problem, "");
}

}  // namespace
}  // namespace tavelo
