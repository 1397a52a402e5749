#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "HistoryTestData.h"
#include "history/HistoryStore.h"
#include "support/TempDir.h"

extern char** environ;

namespace tavelo {
namespace {

namespace fs = std::filesystem;
using test::IntegrityOf;
using test::TempDir;

constexpr int kKills = 25;

// An appender (tavelo_history_appender) on a history file; killed with SIGKILL and reaped when
// it goes. Its output is the numbers of the bubbles whose append had returned.
class Appender {
public:
    explicit Appender(const fs::path& file) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            return;
        }
        output_ = fds[0];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        const std::string program = TAVELO_HISTORY_APPENDER;
        const std::string path = file.string();
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(path.c_str()),
                        nullptr};
        if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
    }
    ~Appender() {
        KillAndReap();
        if (output_ >= 0) {
            ::close(output_);
        }
    }
    Appender(const Appender&) = delete;
    Appender& operator=(const Appender&) = delete;

    // Reads what it has reported until its first line; false when it ended first.
    bool WaitUntilAppending() {
        char byte = 0;
        while (::read(output_, &byte, 1) == 1) {
            reported_ += byte;
            if (byte == '\n') {
                return true;
            }
        }
        return false;
    }

    // Kills it, waits for it, and reads the rest of its report; true when the kill ended it.
    bool KillAndReap() {
        if (pid_ < 0) {
            return false;
        }
        ::kill(pid_, SIGKILL);
        int status = 0;
        const bool reaped = ::waitpid(pid_, &status, 0) == pid_;
        pid_ = -1;
        char buffer[4096];
        for (ssize_t got; (got = ::read(output_, buffer, sizeof buffer)) > 0;) {
            reported_.append(buffer, static_cast<std::size_t>(got));
        }
        return reaped && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    // The number on the last whole line: the last bubble it knew to be stored.
    std::int64_t LastReported() const {
        const std::size_t end = reported_.rfind('\n');
        if (end == std::string::npos) {
            return -1;
        }
        const std::size_t start = reported_.rfind('\n', end - 1);
        return std::stoll(reported_.substr(start == std::string::npos ? 0 : start + 1));
    }

private:
    pid_t pid_ = -1;
    int output_ = -1;
    std::string reported_;
};

// Processes append bubbles in a loop and are killed at random moments. Each kill loses at
// most the bubble being written: the file stays sound and holds every bubble whose append had
// returned, numbered without a gap, so the next process numbers on from there.
TEST(HistoryKill, EveryKillDuringAppendsLosesAtMostTheBubbleBeingWritten) {
    TempDir dir;
    const fs::path file = dir / "history.db";
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("random seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayUs(0, 20'000);

    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        Appender appender(file);
        ASSERT_TRUE(appender.WaitUntilAppending());
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        ASSERT_TRUE(appender.KillAndReap());

        ASSERT_EQ(IntegrityOf(file), "ok");
        HistoryStore store(file.string());
        ASSERT_EQ(store.State(), HistoryState::kReady);
        const std::int64_t count = store.Count();
        ASSERT_GE(count, appender.LastReported() + 1);
        // Numbered without a gap: the newest bubble is number count - 1.
        const std::vector<HistoryBubble> newest = store.Before(0, 1);
        ASSERT_EQ(newest.size(), 1u);
        ASSERT_EQ(newest[0].text.substr(0, newest[0].text.find(' ')), std::to_string(count - 1));
    }
    HistoryStore store(file.string());
    std::int64_t expected = 0;
    store.ForEach([&](const HistoryBubble& bubble) {
        EXPECT_EQ(bubble.text.substr(0, bubble.text.find(' ')), std::to_string(expected));
        ++expected;
        return true;
    });
    EXPECT_EQ(expected, store.Count());
}

}  // namespace
}  // namespace tavelo
