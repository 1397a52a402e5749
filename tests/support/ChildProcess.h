// A helper program that a test starts and owns: it is ended with the test, and by the system
// when the test process dies first, so no daemon outlives a crashed test.
#pragma once

#include <sys/types.h>
#include <string>
#include <vector>

namespace tavelo::test {

class ChildProcess {
public:
    // Starts `argv` (argv[0] looked up on PATH) with the test's environment. With
    // `reportFd` >= 0 the program's descriptor of that number is the write end of a pipe
    // whose first line ReadLine() gives (Xvfb -displayfd, dbus-daemon --print-address).
    explicit ChildProcess(const std::vector<std::string>& argv, int reportFd = -1);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return pid_ > 0; }

    // The first line the program wrote to its report pipe, without the line end; empty when
    // it ended or closed the pipe first, or wrote nothing for `timeoutMs`.
    std::string ReadLine(int timeoutMs = 60000);

    // Asks the program to end (SIGTERM), and kills it when it has not ended within a while.
    void Stop();

private:
    pid_t pid_ = -1;
    int reportPipe_ = -1;
};

// Runs `argv` to its end, its output thrown away, and gives its exit status (-1 when it could
// not be run or did not end normally).
int RunProgram(const std::vector<std::string>& argv);

// Whether a program of that name is on PATH.
bool ProgramOnPath(const std::string& name);

}  // namespace tavelo::test
