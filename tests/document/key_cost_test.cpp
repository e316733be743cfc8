// When a key is derived only with the user's consent: judged from a container's first bytes,
// before anything is derived.
#include "veilnote/document/key_cost.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace veilnote {
namespace {

// A version 6 header asking for this cost; the rest of it is of no interest here.
std::vector<unsigned char> strongHeader(std::uint8_t lanes, std::uint32_t memoryKiB,
                                        std::uint32_t passes) {
    std::vector<unsigned char> header(76, 0xa5);
    header[0] = 6;
    header[1] = 'V';
    header[2] = 1;
    header[3] = lanes;
    for (std::size_t i = 0; i < 4; ++i) {
        header[4 + i] = static_cast<unsigned char>(memoryKiB >> (8 * i));
        header[8 + i] = static_cast<unsigned char>(passes >> (8 * i));
    }
    return header;
}

std::vector<unsigned char> cutShort(std::vector<unsigned char> bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

constexpr std::uint32_t gib = 1u << 20; // in KiB

TEST(KeyCost, AskedForWhenFarAboveWhatVeilnoteWritesOrAboveWhatIsAvailable) {
    const struct {
        const char* name;
        std::vector<unsigned char> start;
        std::optional<std::uint64_t> availableKiB;
        bool asked;
    } cases[] = {
        {"Veilnote's own cost", strongHeader(4, 262144, 3), 8 * std::uint64_t{gib}, false},
        {"1 GiB and 12 passes", strongHeader(4, gib, 12), 8 * std::uint64_t{gib}, false},
        {"more than 1 GiB", strongHeader(4, gib + 1, 3), 8 * std::uint64_t{gib}, true},
        {"more than 12 passes", strongHeader(1, 64, 13), 8 * std::uint64_t{gib}, true},
        {"the most a reader takes", strongHeader(16, 4 * gib, 16), std::nullopt, true},
        {"more than is available", strongHeader(4, 262144, 3), 131072, true},
        {"availability unknown", strongHeader(4, 262144, 3), std::nullopt, false},
        // Refused by every reader before deriving: nothing to ask.
        {"more passes than any reader takes", strongHeader(1, 64, 17), std::nullopt, false},
        {"no lanes", strongHeader(0, 64, 3), std::nullopt, false},
        {"version 5", {5, 1, 2, 3}, 1, false},
        {"a header cut short", cutShort(strongHeader(16, 4 * gib, 16), 75), std::nullopt, false},
        {"nothing", {}, std::nullopt, false},
    };
    for (const auto& c : cases) {
        const auto cost = costNeedingConsent(c.start.data(), c.start.size(), c.availableKiB);
        EXPECT_EQ(cost.has_value(), c.asked) << c.name;
    }
}

TEST(KeyCost, SaysHowMuchMemoryAndAboutHowLong) {
    const auto hostile = strongHeader(16, 4 * gib, 16);
    const auto cost = costNeedingConsent(hostile.data(), hostile.size(), std::nullopt);
    ASSERT_TRUE(cost);
    EXPECT_EQ(cost->memoryKiB, 4 * std::uint64_t{gib});
    EXPECT_EQ(cost->passes, 16u);
    // 64 times Veilnote's own cost, which takes about a second.
    EXPECT_EQ(cost->seconds, 85u);
    const auto cheap = strongHeader(1, 64, 13);
    EXPECT_EQ(costNeedingConsent(cheap.data(), cheap.size(), std::nullopt)->seconds, 1u);
}

} // namespace
} // namespace veilnote
