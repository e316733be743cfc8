// When a key is derived only with the user's consent: judged from a container's first bytes,
// before anything is derived.
#include "costly_container.h"
#include "veilnote/document/key_cost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace veilnote {
namespace {

std::optional<KeyCost> costNeedingConsent(const QByteArray& start,
                                          std::optional<std::uint64_t> availableKiB,
                                          unsigned threads = 8) {
    return veilnote::costNeedingConsent(reinterpret_cast<const unsigned char*>(start.constData()),
                                        static_cast<std::size_t>(start.size()), availableKiB,
                                        threads);
}

constexpr std::uint32_t gib = 1u << 20; // in KiB
constexpr std::uint32_t mib = 1u << 10;
constexpr std::uint64_t plenty = 64 * std::uint64_t{gib};

TEST(KeyCost, AskedForWhenFarAboveWhatVeilnoteWritesOrAboveWhatIsAvailable) {
    const struct {
        const char* name;
        QByteArray start;
        std::optional<std::uint64_t> availableKiB;
        unsigned threads;
        bool asked;
    } cases[] = {
        {"Veilnote's own cost", test::containerAsking(4, 256 * mib, 3), plenty, 8, false},
        {"Veilnote's own cost on one thread", test::containerAsking(4, 256 * mib, 3), plenty, 1,
         false},
        {"1 GiB, 12 passes, one lane", test::containerAsking(1, gib, 12), plenty, 8, true},
        {"1 GiB, 12 passes, four lanes", test::containerAsking(4, gib, 12), plenty, 8, true},
        // Lanes that run side by side take less time; lanes one thread runs in turn do not.
        {"512 MiB, 4 passes, four lanes", test::containerAsking(4, 512 * mib, 4), plenty, 8, false},
        {"512 MiB, 4 passes, one lane", test::containerAsking(1, 512 * mib, 4), plenty, 8, true},
        {"512 MiB, 4 passes, four lanes on two threads", test::containerAsking(4, 512 * mib, 4),
         plenty, 2, false},
        {"512 MiB, 4 passes, one lane on one thread", test::containerAsking(1, 512 * mib, 4),
         plenty, 1, false},
        {"five times Veilnote's own time", test::containerAsking(1, 320 * mib, 3), plenty, 4,
         false},
        {"just above five times", test::containerAsking(1, 320 * mib + 1, 3), plenty, 4, true},
        {"more than 1 GiB", test::containerAsking(16, gib + 1, 1), plenty, 16, true},
        {"more than 12 passes", test::containerAsking(1, 64, 13), plenty, 8, true},
        {"the most a reader takes", test::containerAsking(16, 4 * gib, 16), std::nullopt, 16, true},
        {"more than is available", test::containerAsking(4, 256 * mib, 3), 128 * mib, 8, true},
        {"availability unknown", test::containerAsking(4, 256 * mib, 3), std::nullopt, 8, false},
        // Refused by every reader before deriving: nothing to ask.
        {"more passes than any reader takes", test::containerAsking(1, 64, 17), std::nullopt, 8,
         false},
        {"no lanes", test::containerAsking(0, 64, 3), std::nullopt, 8, false},
        {"version 5", QByteArray("\x05\x01\x02\x03", 4), 1, 8, false},
        {"a header cut short", test::mostCostlyContainer().left(75), std::nullopt, 8, false},
        {"nothing", QByteArray(), std::nullopt, 8, false},
    };
    for (const auto& c : cases) {
        const auto cost = costNeedingConsent(c.start, c.availableKiB, c.threads);
        EXPECT_EQ(cost.has_value(), c.asked) << c.name;
    }
}

// About how long: as many seconds as Veilnote's own cost (about one) fits into it here.
TEST(KeyCost, SaysHowMuchMemoryAndAboutHowLong) {
    const auto most = costNeedingConsent(test::mostCostlyContainer(), std::nullopt, 1);
    ASSERT_TRUE(most);
    EXPECT_EQ(most->memoryKiB, 4 * std::uint64_t{gib});
    EXPECT_EQ(most->passes, 16u);
    // 4 GiB in 16 passes is 85 times 256 MiB in 3, lane by lane; 16 lanes side by side share it
    // as Veilnote's 4 share theirs.
    EXPECT_EQ(most->seconds, 85u);
    EXPECT_EQ(costNeedingConsent(test::mostCostlyContainer(), std::nullopt, 16)->seconds, 21u);
    EXPECT_EQ(costNeedingConsent(test::containerAsking(1, gib, 12), std::nullopt, 8)->seconds, 64u);
    EXPECT_EQ(costNeedingConsent(test::containerAsking(1, 64, 13), std::nullopt, 8)->seconds, 1u);
}

} // namespace
} // namespace veilnote
