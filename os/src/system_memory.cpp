/*
 * Scans /proc/meminfo for the kernel's estimate of available memory, stopping at the first match;
 * the result is empty when the file cannot be opened or has no such line.
 */
#include "veilnote/os/system_memory.h"

#include <cstdio>
#include <cstring>

namespace veilnote::os {

std::optional<std::uint64_t> availableMemoryKiB() {
    std::FILE* info = std::fopen("/proc/meminfo", "re");
    if (info == nullptr) {
        return std::nullopt;
    }
    std::optional<std::uint64_t> available;
    char line[256];
    while (std::fgets(line, sizeof line, info) != nullptr) {
        unsigned long long kib = 0;
        if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1) {
            available = kib;
            break;
        }
    }
    std::fclose(info);
    return available;
}

} // namespace veilnote::os
