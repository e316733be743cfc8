/*
 * Searches a process's readable memory for a secret that is itself kept only XORed with a mask. A
 * scan turns the masked secret into a UTF-8 and a UTF-16LE pattern, takes the mapped regions from
 * the maps file under /proc, then reads each region through the mem file in overlapping windows
 * and counts matches of both patterns. Process 0 stands for the calling process throughout, and an
 * empty secret gives zero counts without any memory being read.
 */
#include "memory_scan.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace veilnote::test {
namespace {

// A mapped address range, half-open as in the maps file: end is the first address after it.
struct Region {
    std::uintptr_t start;
    std::uintptr_t end;
};

std::string procFile(pid_t process, const char* name) {
    return "/proc/" + (process == 0 ? std::string("self") : std::to_string(process)) + "/" + name;
}

// The regions come back as a snapshot, so a mapping may change or vanish before it is read. If the
// maps file cannot be opened the list is empty.
std::vector<Region> readableRegions(pid_t process) {
    std::vector<Region> regions;
    FILE* maps = std::fopen(procFile(process, "maps").c_str(), "re");
    if (maps == nullptr) {
        return regions;
    }
    char line[4096];
    while (std::fgets(line, sizeof line, maps) != nullptr) {
        unsigned long start = 0;
        unsigned long end = 0;
        char perms[5] = {};
        // A line starts like "7f00-7f20 r--p": two hexadecimal addresses, then four permission
        // letters, which with the terminator fill perms exactly.
        if (std::sscanf(line, "%lx-%lx %4s", &start, &end, perms) != 3 || perms[0] != 'r') {
            continue;
        }
        // The kernel's own pages hold nothing of ours.
        if (std::strstr(line, "[vvar]") != nullptr || std::strstr(line, "[vsyscall]") != nullptr) {
            continue;
        }
        regions.push_back({start, end});
    }
    std::fclose(maps);
    return regions;
}

// The masked pattern of the secret in one encoding: UTF-8 (ASCII) or UTF-16LE.
std::vector<unsigned char> maskedPattern(const std::vector<unsigned char>& masked,
                                         unsigned char mask, bool utf16) {
    if (!utf16) {
        return masked;
    }
    std::vector<unsigned char> pattern;
    for (const unsigned char byte : masked) {
        pattern.push_back(byte);
        // UTF-16LE stores an ASCII letter as its byte and then a zero, and a masked zero is the
        // mask itself. With mask 0x5a, 'a' (0x61) becomes 3b 5a.
        pattern.push_back(static_cast<unsigned char>(0 ^ mask));
    }
    return pattern;
}

// Counts matches in data, overlapping ones included. The pattern must not be empty, since its
// first byte is read before the loop.
std::size_t countIn(const unsigned char* data, std::size_t size,
                    const std::vector<unsigned char>& pattern, unsigned char mask) {
    std::size_t count = 0;
    const unsigned char first = static_cast<unsigned char>(pattern[0] ^ mask);
    for (std::size_t i = 0; i + pattern.size() <= size;) {
        // The length is the number of starts that still leave room for a whole pattern: with 10
        // bytes, a pattern of 4 and i at 0, it is 7, for starts 0 to 6.
        const void* hit = std::memchr(data + i, first, size - pattern.size() + 1 - i);
        if (hit == nullptr) {
            break;
        }
        const std::size_t at =
            static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - data);
        std::size_t j = 1;
        // The memory byte is masked for the comparison, so the pattern never has to be unmasked as
        // a whole.
        while (j < pattern.size() && (data[at + j] ^ mask) == pattern[j]) {
            ++j;
        }
        if (j == pattern.size()) {
            ++count;
        }
        i = at + 1;
    }
    return count;
}

} // namespace

MaskedSecret::MaskedSecret(std::vector<unsigned char> masked, unsigned char mask)
    : masked_(std::move(masked)), mask_(mask) {}

MaskedSecret MaskedSecret::random(std::size_t length, unsigned seed, unsigned char mask) {
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> letter(0, 25);
    std::vector<unsigned char> masked;
    for (std::size_t i = 0; i < length; ++i) {
        masked.push_back(static_cast<unsigned char>(('a' + letter(generator)) ^ mask));
    }
    return MaskedSecret(std::move(masked), mask);
}

MaskedSecret MaskedSecret::fromText(std::string_view text, unsigned char mask) {
    std::vector<unsigned char> masked;
    for (const char c : text) {
        masked.push_back(static_cast<unsigned char>(static_cast<unsigned char>(c) ^ mask));
    }
    return MaskedSecret(std::move(masked), mask);
}

MaskedSecret::Copies MaskedSecret::countCopies() const {
    return countCopiesIn(0).value_or(Copies{});
}

std::optional<MaskedSecret::Copies> MaskedSecret::countCopiesIn(pid_t process) const {
    Copies copies;
    // Must come before the scan, because countIn needs a first pattern byte.
    if (masked_.empty()) {
        return copies;
    }
    const auto utf8 = maskedPattern(masked_, mask_, false);
    const auto utf16 = maskedPattern(masked_, mask_, true);

    // The window read into is a mapping of its own, left out of the scan and wiped afterwards.
    constexpr std::size_t windowSize = std::size_t{1} << 20;
    // The longer pattern sets the overlap, so it suffices for both encodings.
    const std::size_t overlap = utf16.size();
    void* mapped = ::mmap(nullptr, windowSize + overlap, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        return copies;
    }
    auto* window = static_cast<unsigned char*>(mapped);
    const auto windowStart = reinterpret_cast<std::uintptr_t>(window);
    const int mem = ::open(procFile(process, "mem").c_str(), O_RDONLY | O_CLOEXEC);
    if (mem < 0) {
        ::munmap(mapped, windowSize + overlap);
        return std::nullopt;
    }
    for (const Region& region : readableRegions(process)) {
        // The window holds bytes just read from elsewhere, and scanning it would count them again.
        // Its address means something only in this process, hence the check for 0.
        if (process == 0 && region.start == windowStart) {
            continue;
        }
        // Overlapping windows, so that a copy across a window border is found once.
        for (std::uintptr_t at = region.start; at < region.end;) {
            const std::size_t want = static_cast<std::size_t>(
                std::min<std::uintptr_t>(windowSize + overlap, region.end - at));
            const ssize_t got = ::pread(mem, window, want, static_cast<off_t>(at));
            if (got <= 0) {
                break;
            }
            const auto size = static_cast<std::size_t>(got);
            // Count only hits that start in this window's first windowSize bytes.
            const std::size_t limit = std::min(size, windowSize);
            for (auto [pattern, counter] :
                 {std::pair{&utf8, &copies.utf8}, std::pair{&utf16, &copies.utf16}}) {
                // Lets the last start be windowSize - 1. For a 10-letter secret the UTF-8 span is
                // windowSize + 9; a copy starting at windowSize is left to the next window.
                const std::size_t span = std::min(size, limit + pattern->size() - 1);
                *counter += countIn(window, span, *pattern, mask_);
            }
            if (size < want) {
                break;
            }
            at += windowSize;
        }
    }
    ::close(mem);
    std::memset(window, 0, windowSize + overlap);
    ::munmap(mapped, windowSize + overlap);
    return copies;
}

} // namespace veilnote::test
