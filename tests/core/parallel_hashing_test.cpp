// Containers written with one way of hashing read back with the other, across the sizes where
// piece and threshold boundaries fall.
#include "engine_calls.h"
#include "raw_container.h"
#include "veilnote/core/engine_tuning.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace veilnote::test {
namespace {

constexpr std::uint64_t never = ~std::uint64_t{0};

class ThresholdGuard {
public:
    ThresholdGuard() : saved_(tuning::parallelHashThreshold()) {}
    ~ThresholdGuard() { tuning::setParallelHashThreshold(saved_); }

private:
    std::uint64_t saved_;
};

TEST(ParallelHashing, ASecondThreadOnlyForLongBodies) {
    const ThresholdGuard guard;
    tuning::setParallelHashThreshold(tuning::defaultParallelHashThreshold);
    const Bytes small = randomBytes(300000, 1);
    const Bytes large = randomBytes(3u << 20, 2);

    auto threadsFor = [](const std::function<void()>& work) {
        const std::uint64_t before = tuning::hashingThreadsStarted();
        work();
        return tuning::hashingThreadsStarted() - before;
    };
    Bytes smallContainer;
    Bytes largeContainer;
    EXPECT_EQ(threadsFor([&] { smallContainer = runEncrypt(small, "pw"); }), 0u);
    EXPECT_EQ(threadsFor([&] { runDecrypt(smallContainer, "pw"); }), 0u);
    EXPECT_EQ(threadsFor([&] { largeContainer = runEncrypt(large, "pw"); }), 1u);
    EXPECT_EQ(threadsFor([&] { EXPECT_EQ(runDecrypt(largeContainer, "pw").result, 0); }), 1u);
}

TEST(ParallelHashing, BothWaysReadWhatTheOtherWrote) {
    const ThresholdGuard guard;
    const std::size_t piece = static_cast<std::size_t>(tuning::parallelPieceSize);
    std::vector<std::size_t> sizes = {
        0,     1,         4095,           4096,           4097,     piece - 1,
        piece, piece + 1, 4 * piece + 17, (1u << 20) - 1, 1u << 20, (1u << 20) + 1};
    std::mt19937 random(42);
    for (int i = 0; i < 6; ++i) {
        sizes.push_back(std::uniform_int_distribution<std::size_t>(0, 3 * piece)(random));
    }
    const std::uint64_t thresholds[] = {0, 4096, piece, std::uint64_t{1} << 20, never};
    for (const std::size_t size : sizes) {
        const Bytes payload = randomBytes(size, static_cast<std::uint32_t>(size));
        for (const std::uint64_t writer : thresholds) {
            tuning::setParallelHashThreshold(writer);
            const Bytes container = runEncrypt(payload, "pw");
            for (const std::uint64_t reader : {std::uint64_t{0}, never, std::uint64_t{4096}}) {
                tuning::setParallelHashThreshold(reader);
                const DecryptOutcome out = runDecrypt(container, "pw");
                ASSERT_EQ(out.result, 0)
                    << size << " bytes, written at " << writer << ", read at " << reader;
                ASSERT_EQ(Bytes(out.output.begin(), out.output.end()), payload) << size;
            }
        }
    }
}

TEST(ParallelHashing, DamageIsFoundTheSameWay) {
    const ThresholdGuard guard;
    const Bytes original = runEncrypt(randomBytes(300000, 5), "pw");
    std::mt19937 random(7);
    for (int i = 0; i < 40; ++i) {
        Bytes changed = original;
        const std::size_t at =
            std::uniform_int_distribution<std::size_t>(18, changed.size() - 1)(random);
        changed[at] = static_cast<unsigned char>(changed[at] ^ 0x40);
        tuning::setParallelHashThreshold(0);
        const DecryptOutcome parallel = runDecrypt(changed, "pw");
        tuning::setParallelHashThreshold(never);
        const DecryptOutcome serial = runDecrypt(changed, "pw");
        EXPECT_EQ(parallel.result, serial.result) << at;
        EXPECT_EQ(parallel.error, serial.error) << at;
        EXPECT_NE(parallel.result, 0) << at;
    }
}

} // namespace
} // namespace veilnote::test
