/*
 * Starts a program through posix_spawn with its standard output on a pipe, gathers what it writes,
 * and ends it with SIGKILL followed by waitpid. When argv is empty or the spawn fails, pid_ stays
 * -1, so WaitForOutput and KillAndReap return false at once.
 */
#include "KilledChild.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tavelo::test {

KilledChild::KilledChild(const std::vector<std::string>& argv) {
    int fds[2];
    // O_CLOEXEC keeps both pipe ends out of the program; the dup2 copy on standard output does not
    // carry the flag, so only that copy survives the exec.
    if (argv.empty() || ::pipe2(fds, O_CLOEXEC) != 0) {
        return;
    }
    pipe_ = fds[0];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    if (::posix_spawn(&pid_, argv[0].c_str(), &actions, nullptr, args.data(), environ) != 0) {
        pid_ = -1;
    }
    // The parent then drops its write end, so reads reach end of stream once the child is gone and
    // the drain in KillAndReap can finish.
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
}

KilledChild::~KilledChild() {
    KillAndReap();
    if (pipe_ >= 0) {
        ::close(pipe_);
    }
}

bool KilledChild::WaitForOutput(int timeoutMs) {
    pollfd ready{.fd = pipe_, .events = POLLIN};
    char buffer[4096];
    if (pid_ < 0 || ::poll(&ready, 1, timeoutMs) != 1) {
        return false;
    }
    const ssize_t got = ::read(pipe_, buffer, sizeof buffer);
    if (got <= 0) {
        return false;
    }
    output_.append(buffer, static_cast<std::size_t>(got));
    return true;
}

bool KilledChild::KillAndReap() {
    if (pid_ < 0) {
        return false;
    }
    ::kill(pid_, SIGKILL);
    int status = 0;
    const bool reaped = ::waitpid(pid_, &status, 0) == pid_;
    pid_ = -1;
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipe_, buffer, sizeof buffer)) > 0;) {
        output_.append(buffer, static_cast<std::size_t>(got));
    }
    // A child that exited by itself before the kill gives false, and a second call gives false
    // because pid_ is already -1.
    return reaped && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace tavelo::test
