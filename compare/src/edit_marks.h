// The comparison underneath lines and characters alike: two sequences of numbers, equal numbers
// for equal elements, and which elements of each are not kept.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace veilnote::compare::detail {

struct EditMarks {
    std::vector<char> removed; // per element of the first sequence: not kept
    std::vector<char> added;   // per element of the second: not kept
};

// How much work a comparison may do, in steps of the search (a diagonal looked at, a pair of
// elements compared), on top of what its length alone takes.
struct Effort {
    std::int64_t fixedSteps;
    std::int64_t stepsPerElement;
};

// Marks the elements of `a` and `b` outside a longest common subsequence (Myers, "An O(ND)
// Difference Algorithm and Its Variations", 1986: the greedy search from both ends for the
// middle snake, in linear space). The numbers are below `symbols`. Elements found in one
// sequence only are set aside first, as no common subsequence holds them. A search that goes on
// past a thousand rounds (or the square root of its length) takes the furthest point it reached
// instead of the middle; once the effort is spent, what remains is marked as changed.
EditMarks markEdits(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b,
                    std::uint32_t symbols, Effort effort);

} // namespace veilnote::compare::detail
