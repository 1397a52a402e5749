// The answer lookup against each hostile local server, one at a time: how long each lookup
// takes beside the client's limit that ends it, and how the process's memory (RSS) moves.
//
//   build/bench/tavelo_bench_hostile_servers [passes]
//
// A first lookup whose answer passes warms the HTTP client, the TLS library and the script
// engine up before the first figure is read. Each pass runs every server once; the figures
// of the first pass are printed per row, then the resident size after each pass, as it is
// and after malloc_trim has handed the allocator's free memory back (so that what stays is
// what is still in use or cut up). The servers run in this process too: their buffers count.
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/HostileServers.h"

namespace {

using namespace std::chrono_literals;

// A line of /proc/self/status such as "VmRSS:", in kB.
long StatusKb(const std::string& key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(key)) {
            return std::atol(line.c_str() + key.size());
        }
    }
    return 0;
}

long RssKb() {
    return StatusKb("VmRSS:");
}

long TrimmedRssKb() {
    malloc_trim(0);
    return RssKb();
}

}  // namespace

int main(int argc, char** argv) {
    const int passes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2;
    const tavelo::test::HostileServers servers;
    const auto& rows = servers.Rows();
    std::size_t warmUp = 0;
    while (warmUp < rows.size() && !rows[warmUp].answerTaken) {
        ++warmUp;
    }
    servers.Run({warmUp}, 180s);

    const long startKb = RssKb();
    const long startTrimmedKb = TrimmedRssKb();
    std::printf("%-42s %-32s %-9s %8s %10s %10s\n", "server", "bound", "reply", "seconds", "RSS kB",
                "peak kB");
    std::vector<std::pair<long, long>> afterPass;  // as it is, trimmed
    for (int pass = 0; pass < passes; ++pass) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const long beforeKb = RssKb();
            const tavelo::test::HostileOutcome outcome = servers.Run({i}, 180s)[0];
            if (pass == 0) {
                const char* reply = !outcome.returned                               ? "none"
                                    : outcome.reply == tavelo::test::kHostileAnswer ? "answer"
                                                                                    : "fallback";
                std::printf("%-42s %-32s %-9s %8.2f %+10ld %10ld\n", rows[i].name.c_str(),
                            rows[i].bound.c_str(), reply, outcome.seconds.count(),
                            RssKb() - beforeKb, StatusKb("VmHWM:"));
                std::fflush(stdout);
            }
        }
        const long kb = RssKb();
        afterPass.emplace_back(kb, TrimmedRssKb());
    }
    std::printf("\nRSS after warm-up: %ld kB (trimmed %ld kB)\n", startKb, startTrimmedKb);
    for (std::size_t pass = 0; pass < afterPass.size(); ++pass) {
        const auto [kb, trimmedKb] = afterPass[pass];
        std::printf("RSS after pass %zu: %ld kB (%+ld kB), trimmed %ld kB (%+ld kB)\n", pass + 1,
                    kb, kb - startKb, trimmedKb, trimmedKb - startTrimmedKb);
    }
    return 0;
}
