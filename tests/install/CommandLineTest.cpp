// The program's command line, run as a user runs it, without a display: --help and
// --version in English and Chinese, Qt's own options passed on, unknown options refused.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <ostream>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace tavelo {
namespace {

// The program's exit status, together with all it wrote to standard output and standard error,
// read from the files after it ended.
struct ProgramRun {
    int status = -1;  // the exit status; -1 when it did not end normally
    std::string out;
    std::string err;
};

// Runs the program with `arguments` and only `environment` (no display of any kind), its
// output and errors each into a file of their own.
ProgramRun RunProgram(const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment) {
    // The temporary folder holds the two output files and also serves as HOME, so the program
    // reads and writes no real home. It lives until the files have been read.
    test::TempDir dir;
    const std::string out = (dir / "out").string();
    const std::string err = (dir / "err").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child gets descriptors 1 and 2 opened on these files before it starts, so nothing has to
    // read its output while the test waits.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT, 0600);
    // argv[0] is the program path, and the case's arguments follow it. The char pointers point
    // into argvStrings, so argvStrings must not change until the spawn is done.
    std::vector<std::string> argvStrings{TAVELO_PROGRAM};
    argvStrings.insert(argvStrings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : argvStrings) {
        argv.push_back(argument.data());
    }
    // posix_spawn needs both argv and envp to end with a null pointer.
    argv.push_back(nullptr);
    std::vector<std::string> envStrings = environment;
    // Only the case's locale variables, PATH and HOME reach the program. For "help_short" there is
    // no locale variable at all, and the English help is expected.
    envStrings.push_back("PATH=/usr/bin:/bin");
    envStrings.push_back("HOME=" + dir.path().string());
    std::vector<char*> envp;
    for (std::string& variable : envStrings) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);

    ProgramRun run;
    pid_t pid = -1;
    // If the spawn fails, status stays -1, which matches none of the expected 0 or 2.
    if (posix_spawn(&pid, TAVELO_PROGRAM, &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A program killed by a signal counts as -1, not as an exit code.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = test::ReadFileBytes(out);
    run.err = test::ReadFileBytes(err);
    return run;
}

// The whole of what --version must print: "tavelo ", the version, then one newline.
const std::string kVersionLine = std::string("tavelo ") + TAVELO_VERSION + "\n";

// When exactOut is set, standard output must equal inOut's first text; {""} therefore means it
// must be empty. Otherwise each text only has to appear somewhere in it.
struct CommandLineCase {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;  // the locale variables
    int status;
    std::vector<std::string> inOut;  // texts the standard output holds (all of it when exact)
    bool exactOut;
    std::vector<std::string> inErr;  // texts the standard error holds
};

// These are fragments of the help, so the program's path after "Usage: " and the layout of the
// lines are not checked.
const std::vector<std::string> kEnglishHelp{"Usage: ",
                                            "[options]",
                                            "Chat with a bot in a small window.",
                                            "Options:",
                                            "-h, --help",
                                            "Display this help and exit.",
                                            "-v, --version",
                                            "Display the version and exit."};
const std::vector<std::string> kChineseHelp{
    "用法：",        "[选项]",          "在一个小窗口里和聊天机器人聊天。",
    "选项：",        "-h, --help",      "显示这份帮助并退出。",
    "-v, --version", "显示版本并退出。"};

// The cases cover the order of locale variables: LC_MESSAGES wins over LANG, and LC_ALL over both.
// --help wins over --version, and an unknown option is refused with status 2 even next to
// --version.
const CommandLineCase kCases[] = {
    {"version", {"--version"}, {"LANG=C"}, 0, {kVersionLine}, true, {}},
    {"version_short", {"-v"}, {}, 0, {kVersionLine}, true, {}},
    {"version_in_chinese", {"--version"}, {"LANG=zh_CN.UTF-8"}, 0, {kVersionLine}, true, {}},
    {"help_english", {"--help"}, {"LANG=en_GB.UTF-8"}, 0, kEnglishHelp, false, {}},
    {"help_short", {"-h"}, {}, 0, kEnglishHelp, false, {}},
    {"help_chinese", {"--help"}, {"LANG=zh_CN.UTF-8"}, 0, kChineseHelp, false, {}},
    {"help_lc_messages_chinese",
     {"--help"},
     {"LANG=en_US.UTF-8", "LC_MESSAGES=zh_TW.UTF-8"},
     0,
     kChineseHelp,
     false,
     {}},
    {"help_lc_all_before_lang",
     {"--help"},
     {"LANG=zh_CN.UTF-8", "LC_ALL=C.UTF-8"},
     0,
     kEnglishHelp,
     false,
     {}},
    {"help_before_version", {"--version", "--help"}, {}, 0, kEnglishHelp, false, {}},
    {"unknown_option",
     {"--bogus"},
     {"LANG=C"},
     2,
     {""},
     true,
     {"Unknown option 'bogus'.", "--help"}},
    {"unknown_option_chinese",
     {"--bogus"},
     {"LANG=zh_CN.UTF-8"},
     2,
     {""},
     true,
     {"未知的选项“bogus”。", "--help"}},
    {"unknown_short_option", {"-x"}, {}, 2, {""}, true, {"Unknown option 'x'."}},
    {"unknown_option_beside_version",
     {"--version", "--bogus"},
     {},
     2,
     {""},
     true,
     {"Unknown option 'bogus'."}},
    {"missing_value_of_qt_option",
     {"-platform"},
     {},
     2,
     {""},
     true,
     {"Missing value after '-platform'."}},
    // Qt's own options are the QApplication's; the version is still answered.
    {"qt_option_passed_on",
     {"-platform", "offscreen", "-reverse", "--version"},
     {},
     0,
     {kVersionLine},
     true,
     {}},
    // What follows --webEngineArgs is Chromium's, not ours.
    {"browser_engine_arguments_passed_on",
     {"--version", "--webEngineArgs", "--remote-debugging-port=0"},
     {},
     0,
     {kVersionLine},
     true,
     {}},
};

// gtest prints a failing parameter with this, showing the case's name instead of its raw bytes.
void PrintTo(const CommandLineCase& c, std::ostream* out) {
    *out << c.name;
}

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, AnswersWithoutADisplay) {
    const CommandLineCase& c = GetParam();
    const ProgramRun run = RunProgram(c.arguments, c.environment);
    // On a wrong status, both outputs are shown to explain it.
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    if (c.exactOut) {
        EXPECT_EQ(run.out, c.inOut.front());
    } else {
        for (const std::string& text : c.inOut) {
            EXPECT_NE(run.out.find(text), std::string::npos) << text << " in:\n" << run.out;
        }
    }
    // A case that expects no error texts requires standard error to be completely empty, so any
    // stray warning fails it.
    if (c.inErr.empty()) {
        EXPECT_EQ(run.err, "");
    }
    for (const std::string& text : c.inErr) {
        EXPECT_NE(run.err.find(text), std::string::npos) << text << " in:\n" << run.err;
    }
}

// Each case is named after its `name`, e.g.
// Options/CommandLineTest.AnswersWithoutADisplay/version.
INSTANTIATE_TEST_SUITE_P(Options, CommandLineTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CommandLineCase>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace
}  // namespace tavelo
