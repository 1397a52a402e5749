/*
 * Starts helper programs with fork and execvp, optionally giving each one a pipe on a chosen
 * descriptor, and ends them with SIGTERM and then SIGKILL. Spawn serves both ChildProcess and
 * RunProgram, and WaitForExit polls waitpid every 5 ms until a deadline. ChildProcess keeps the
 * child's pid and the read end of the report pipe. ReadLine reads that pipe one byte at a time
 * under poll, and Stop closes the pipe before it signals the child.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace tavelo::test {

namespace {

// Forks and runs argv; the child dies with its parent. `reportWrite`, when given, becomes
// descriptor `reportFd` of the child. Output goes to /dev/null when `quiet`.
pid_t Spawn(const std::vector<std::string>& argv, int reportFd, int reportWrite, bool quiet) {
    std::vector<char*> args;
    for (const auto& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    // execvp needs the argument list ended by a null pointer.
    args.push_back(nullptr);
    // The parent's pid is taken before fork so that the child can compare it afterwards.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0) {
        return pid;
    }
    // If the parent died between fork and prctl, the death signal would never come; getppid then
    // differs, and the child quits with 127.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) {
        _exit(127);
    }
    // When the pipe end already has the wanted number, no dup2 is needed; otherwise it is moved
    // there and the original is closed, so only reportFd holds it.
    if (reportWrite >= 0 && reportWrite != reportFd) {
        dup2(reportWrite, reportFd);
        close(reportWrite);
    }
    // In quiet mode stdout and stderr go to /dev/null, except whichever one is the report
    // descriptor.
    if (quiet) {
        const int null = open("/dev/null", O_WRONLY);
        if (reportFd != 1) {
            dup2(null, 1);
        }
        if (reportFd != 2) {
            dup2(null, 2);
        }
    }
    execvp(args[0], args.data());
    _exit(127);
}

bool WaitForExit(pid_t pid, std::chrono::milliseconds timeout, int* status) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // A waitpid error other than EINTR, such as ECHILD for a child that was already reaped,
        // also ends the wait.
        const pid_t done = waitpid(pid, status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, int reportFd) {
    int pipeFds[2] = {-1, -1};
    // The pipe is close-on-exec, so the parent's read end does not reach the child; a failed pipe2
    // leaves pid_ at -1, and Started() is false.
    if (reportFd >= 0 && pipe2(pipeFds, O_CLOEXEC) != 0) {
        return;
    }
    // The child's copy must survive exec: dup2 onto reportFd clears close-on-exec there.
    if (reportFd >= 0 && pipeFds[1] == reportFd) {
        // When pipe2 happens to return reportFd itself, Spawn skips dup2, so the flag has to be
        // cleared here by hand.
        fcntl(pipeFds[1], F_SETFD, 0);
    }
    // Output is silenced unless the report pipe is stdout or stderr; with Xvfb -displayfd 1, for
    // example, stdout is the pipe and stderr stays open.
    pid_ = Spawn(argv, reportFd, pipeFds[1], reportFd != 1 && reportFd != 2);
    // The parent closes its write end, so a read sees end of file once the child's copy is gone.
    if (pipeFds[1] >= 0) {
        close(pipeFds[1]);
    }
    reportPipe_ = pipeFds[0];
}

ChildProcess::~ChildProcess() {
    Stop();
}

std::string ChildProcess::ReadLine(int timeoutMs) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (reportPipe_ >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd readable{reportPipe_, POLLIN, 0};
        // poll gets the time left on one overall deadline, so a line written slowly still counts
        // against a single timeout; a timeout or a poll error gives an empty line.
        if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0) {
            return {};
        }
        char byte = 0;
        // Reading one byte at a time leaves anything after the first newline in the pipe.
        if (read(reportPipe_, &byte, 1) != 1) {
            return {};
        }
        if (byte == '\n') {
            return line;
        }
        line += byte;
    }
    return {};
}

void ChildProcess::Stop() {
    // A second Stop finds the pipe and pid_ already reset and does nothing.
    if (reportPipe_ >= 0) {
        close(reportPipe_);
        reportPipe_ = -1;
    }
    if (pid_ <= 0) {
        return;
    }
    int status = 0;
    // SIGTERM is sent first, with 10 s to end, then SIGKILL with another 10 s; pid_ is cleared
    // either way.
    kill(pid_, SIGTERM);
    if (!WaitForExit(pid_, std::chrono::seconds(10), &status)) {
        kill(pid_, SIGKILL);
        WaitForExit(pid_, std::chrono::seconds(10), &status);
    }
    pid_ = -1;
}

int RunProgram(const std::vector<std::string>& argv) {
    const pid_t pid = Spawn(argv, -1, -1, true);
    if (pid <= 0) {
        return -1;
    }
    int status = 0;
    // A program still running after 120 s is killed and reaped, and gives -1 like one that ended
    // by a signal.
    if (!WaitForExit(pid, std::chrono::seconds(120), &status)) {
        kill(pid, SIGKILL);
        WaitForExit(pid, std::chrono::seconds(10), &status);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool ProgramOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "");
    std::string dir;
    // Empty PATH entries are skipped, not taken as the current directory; access only checks the
    // execute permission.
    while (std::getline(dirs, dir, ':')) {
        if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace tavelo::test
