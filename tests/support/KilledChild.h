// A helper program of a kill test: started with its standard output on a pipe to the test,
// and killed with SIGKILL (then reaped) when the test says so or when it goes.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tavelo::test {

class KilledChild {
public:
    // Starts `argv` (argv[0] a path) with the test's environment.
    explicit KilledChild(const std::vector<std::string>& argv);
    ~KilledChild();
    KilledChild(const KilledChild&) = delete;
    KilledChild& operator=(const KilledChild&) = delete;

    pid_t pid() const { return pid_; }

    // Waits at most `timeoutMs` for output and reads what has come; false when it ended, or
    // wrote nothing for that long.
    bool WaitForOutput(int timeoutMs);
    // Kills it (SIGKILL), waits for it and reads the rest of its output; true when it was the
    // kill that ended it.
    bool KillAndReap();
    // All it wrote that has been read so far.
    const std::string& output() const { return output_; }

private:
    pid_t pid_ = -1;
    int pipe_ = -1;
    std::string output_;
};

}  // namespace tavelo::test
