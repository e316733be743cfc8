// The key derivation programs (veilnote-derive) this process started, as the system lists them:
// for tests that end one and check that nothing of it is left.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace veilnote::test {

// Running, stopped or not yet reaped.
inline std::vector<pid_t> helpersOfMine() {
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) {
            continue;
        }
        // pid (comm) state ppid ...
        const std::size_t open = line.find('(');
        const std::size_t close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open) {
            continue;
        }
        std::istringstream rest(line.substr(close + 1));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == ::getpid() && line.substr(open + 1, close - open - 1) == "veilnote-derive") {
            found.push_back(std::stoi(line.substr(0, open)));
        }
    }
    return found;
}

// How much of its memory a process has in RAM, in KiB (0 once it is gone).
inline long residentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) {
            return std::stol(line.substr(6));
        }
    }
    return 0;
}

// The one helper of this process once it holds at least `kib` of memory; 0 before.
inline pid_t helperHolding(long kib) {
    const std::vector<pid_t> helpers = helpersOfMine();
    return helpers.size() == 1 && residentKiB(helpers[0]) >= kib ? helpers[0] : 0;
}

} // namespace veilnote::test
