// The errors of the document layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>

namespace veilnote {

// What decrypt and setPassword throw; decrypt_outcomes.h says which refusal gives which case.
// what() is the case name, for logs; no window shows it.
class VeilnoteError : public std::exception {
public:
    // dataDamaged: a version 6 document whose password is right but whose text is damaged after
    // its first intactBytes(). notText: a container that opened but holds no document text (the
    // file tool wrote it from a binary file); outOfMemory: a result that could not be kept.
    enum Case {
        wrongPassword,
        preV4,
        postV5,
        unknown,
        fileExists,
        emptyPassword,
        dataDamaged,
        notText,
        outOfMemory,
    };

    explicit VeilnoteError(Case c, std::uint64_t intactBytes = 0) noexcept
        : case_(c), intactBytes_(intactBytes) {}

    Case errorCase() const noexcept { return case_; }
    std::uint64_t intactBytes() const noexcept { return intactBytes_; }
    const char* what() const noexcept override;

    friend bool operator==(const VeilnoteError& a, const VeilnoteError& b) noexcept {
        return a.case_ == b.case_;
    }

private:
    Case case_;
    std::uint64_t intactBytes_;
};

} // namespace veilnote

template <> struct std::hash<veilnote::VeilnoteError> {
    std::size_t operator()(const veilnote::VeilnoteError& e) const noexcept {
        return std::hash<int>{}(e.errorCase());
    }
};
