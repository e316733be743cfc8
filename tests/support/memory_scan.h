// Counts the copies of a secret left in this process's memory (or a child's), the way another
// process of the same user (or a core dump) would find them: every readable mapping, read
// through /proc/self/mem. The secret is held only masked, so the counting itself adds no copy.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace veilnote::test {

class MaskedSecret {
public:
    // An ASCII text given masked: each byte XOR `mask`.
    MaskedSecret(std::vector<unsigned char> masked, unsigned char mask);
    // Random lower-case letters, never present in the clear: nothing in the program's image or
    // in the test's own data can match them.
    static MaskedSecret random(std::size_t length, unsigned seed, unsigned char mask = 0x5a);
    // Masks a text given in the clear; for texts that are built into the test anyway.
    static MaskedSecret fromText(std::string_view text, unsigned char mask = 0x5a);

    std::size_t size() const { return masked_.size(); }
    // The character at i, unmasked only for the moment it is used.
    char at(std::size_t i) const { return static_cast<char>(masked_[i] ^ mask_); }

    struct Copies {
        std::size_t utf8 = 0;
        std::size_t utf16 = 0;
        std::size_t total() const { return utf8 + utf16; }
    };
    // Scans the whole address space.
    Copies countCopies() const;
    // The same in another process of this one's (which takes root when that one is not
    // dumpable); nothing when its memory cannot be read.
    std::optional<Copies> countCopiesIn(pid_t process) const;

private:
    std::vector<unsigned char> masked_;
    unsigned char mask_;
};

} // namespace veilnote::test
