/*
 * Adds up the proportional set size of a process and its descendants from /proc. A snapshot of
 * every process's parent is taken first. Then each process whose chain of parents reaches the root
 * has its smaps_rollup read: the Pss line goes to the total, and the Pss_Anon and Pss_Shmem lines
 * go to the anonymous share. A process that ends between the snapshot and the read adds nothing,
 * since its file cannot be opened.
 */
#include "support/ProcessMemory.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

namespace tavelo::test {

namespace {

// The figure of a "Name:   N kB" line, when `line` is that line.
bool ReadField(const std::string& line, const std::string& name, long& kb) {
    // Matches only at the start of the line, and only the exact name followed by a colon, so "Pss"
    // does not take the "Pss_Anon:" line.
    if (line.rfind(name + ":", 0) != 0) {
        return false;
    }
    // stol skips the spaces after the colon and stops at " kB".
    kb = std::stol(line.substr(name.size() + 1));
    return true;
}

// From /proc/PID/smaps_rollup; nothing when the process is gone.
TreePss PssOf(int pid) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    TreePss pss;
    std::string line;
    long kb = 0;
    while (std::getline(rollup, line)) {
        if (ReadField(line, "Pss", kb)) {
            pss.totalKb = kb;
        } else if (ReadField(line, "Pss_Anon", kb) || ReadField(line, "Pss_Shmem", kb)) {
            pss.anonymousKb += kb;
        }
    }
    return pss;
}

// The parent of every process, from /proc/PID/stat.
std::map<int, int> ParentsOfAll() {
    std::map<int, int> parents;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream stat(entry.path() / "stat");
        std::string content((std::istreambuf_iterator<char>(stat)), {});
        const auto close = content.rfind(')');  // the command may hold spaces and parentheses
        if (close == std::string::npos) {
            continue;
        }
        // Skips the ") " after the command; the state letter comes next, then the parent's pid.
        std::istringstream rest(content.substr(close + 2));
        char state = 0;
        int parent = 0;
        rest >> state >> parent;
        parents[std::stoi(name)] = parent;
    }
    return parents;
}

}  // namespace

TreePss TreePssOf(int root) {
    const std::map<int, int> parents = ParentsOfAll();
    TreePss total;
    for (const auto& [pid, parent] : parents) {
        // Walks from the process itself up through its ancestors, so the root counts too; a pid
        // missing from the snapshot ends the walk as 0.
        for (int up = pid; up > 1;) {
            if (up == root) {
                const TreePss pss = PssOf(pid);
                total.totalKb += pss.totalKb;
                total.anonymousKb += pss.anonymousKb;
                break;
            }
            const auto found = parents.find(up);
            up = found == parents.end() ? 0 : found->second;
        }
    }
    return total;
}

}  // namespace tavelo::test
