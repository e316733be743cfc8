// When a key is derived only with the user's consent: judged from a container's first bytes,
// before anything is derived.
#include "costly_container.h"
#include "veilnote/document/key_cost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace veilnote {
namespace {

// Feeds the opening bytes of containers to the cost check and compares whether consent is needed,
// then what the question would state. The wrapper passes a pointer into the byte array, which
// therefore has to live until the call returns. Headers are built from lanes, memory in KiB and
// passes, so that cases can sit right at a limit: 1 GiB with 12 passes is still taken without
// asking.
std::optional<KeyCost> costNeedingConsent(const QByteArray& start,
                                          std::optional<std::uint64_t> availableKiB) {
    // The qualification is needed: inside this function the plain name finds the two-argument
    // wrapper, which hides the real function.
    return veilnote::costNeedingConsent(reinterpret_cast<const unsigned char*>(start.constData()),
                                        static_cast<std::size_t>(start.size()), availableKiB);
}

constexpr std::uint32_t gib = 1u << 20; // in KiB

TEST(KeyCost, AskedForWhenFarAboveWhatVeilnoteWritesOrAboveWhatIsAvailable) {
    const struct {
        const char* name;
        QByteArray start;
        // Empty when the figure is unknown, and then only the fixed limits decide. With 131072 KiB
        // available, the ordinary 262144 KiB is twice what there is, so it is asked about.
        std::optional<std::uint64_t> availableKiB;
        bool asked;
    } cases[] = {
        {"Veilnote's own cost", test::containerAsking(4, 262144, 3), 8 * std::uint64_t{gib}, false},
        {"1 GiB and 12 passes", test::containerAsking(4, gib, 12), 8 * std::uint64_t{gib}, false},
        {"more than 1 GiB", test::containerAsking(4, gib + 1, 3), 8 * std::uint64_t{gib}, true},
        {"more than 12 passes", test::containerAsking(1, 64, 13), 8 * std::uint64_t{gib}, true},
        {"the most a reader takes", test::containerAsking(16, 4 * gib, 16), std::nullopt, true},
        {"more than is available", test::containerAsking(4, 262144, 3), 131072, true},
        {"availability unknown", test::containerAsking(4, 262144, 3), std::nullopt, false},
        // Refused by every reader before deriving: nothing to ask.
        {"more passes than any reader takes", test::containerAsking(1, 64, 17), std::nullopt,
         false},
        {"no lanes", test::containerAsking(0, 64, 3), std::nullopt, false},
        {"version 5", QByteArray("\x05\x01\x02\x03", 4), 1, false},
        {"a header cut short", test::mostCostlyContainer().left(75), std::nullopt, false},
        {"nothing", QByteArray(), std::nullopt, false},
    };
    // For passes alone, 13 is asked about, while 17 is not because it is refused anyway; both
    // cases use just 64 KiB to keep memory out of the decision.
    for (const auto& c : cases) {
        const auto cost = costNeedingConsent(c.start, c.availableKiB);
        EXPECT_EQ(cost.has_value(), c.asked) << c.name;
    }
}

TEST(KeyCost, SaysHowMuchMemoryAndAboutHowLong) {
    // The expected time scales with memory times passes. Against 262144 KiB and 3 passes, this
    // container has 16 times the memory and 16/3 times the passes: 85.3, stated as 85.
    const auto cost = costNeedingConsent(test::mostCostlyContainer(), std::nullopt);
    ASSERT_TRUE(cost);
    EXPECT_EQ(cost->memoryKiB, 4 * std::uint64_t{gib});
    EXPECT_EQ(cost->passes, 16u);
    // 64 times Veilnote's own cost, which takes about a second.
    EXPECT_EQ(cost->seconds, 85u);
    // By the same scale this is about a thousandth of a second, so the estimate does not drop
    // below 1.
    EXPECT_EQ(costNeedingConsent(test::containerAsking(1, 64, 13), std::nullopt)->seconds, 1u);
}

} // namespace
} // namespace veilnote
