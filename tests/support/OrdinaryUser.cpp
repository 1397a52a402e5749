/*
 * Forks a child that drops to nobody when running as root, runs the check and writes its text to a
 * pipe. The parent reads until end of stream, then reaps the child; the exit status is not
 * examined, so a failed write shows only as a shorter report.
 */
#include "OrdinaryUser.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavelo::test {

std::string RunAsOrdinaryUser(const std::function<std::string()>& check) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return "no pipe";
    }
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        std::string report;
        // Groups are set before the user ID, because after setresuid to nobody the process may no
        // longer change them; a non-root run executes the check unchanged.
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
             setresuid(kNobody, kNobody, kNobody) != 0)) {
            report = "cannot drop to an ordinary user";
        } else {
            report = check();
        }
        const ssize_t written = write(pipeEnds[1], report.data(), report.size());
        // _exit skips the exit handlers and static destructors the forked copy inherited from the
        // test process.
        _exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
    }
    close(pipeEnds[1]);
    std::string report;
    char buffer[512];
    // End of stream arrives when the child exits, as the parent has already closed its write end.
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        report.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return report;
}

}  // namespace tavelo::test
