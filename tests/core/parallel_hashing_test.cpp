// Containers written with one way of hashing read back with the other, across the sizes where
// piece and threshold boundaries fall.
#include "engine_calls.h"
#include "raw_container.h"
#include "veilnote/core/engine_tuning.h"
#include "veilnote/core/secret_buffer.h"
#include "veilnote/core/secret_stream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <streambuf>

namespace veilnote::test {
namespace {

// Switches the engine between hashing on the calling thread and on a helper thread by setting a
// shared threshold, then compares the output, errors and thread counts of both ways. The threshold
// outlives a test, so each test holds a ThresholdGuard, and the job and thread counters only grow,
// so tests work with differences. The stream and sink classes further down fail partway, to show
// that a failing call reports the original error and leaves no additional thread alive. The
// constant here is the largest 64-bit value, a threshold that no body reaches.
constexpr std::uint64_t never = ~std::uint64_t{0};

// Saves the threshold on construction and puts it back on destruction, which also covers a test
// left early by a failed ASSERT.
class ThresholdGuard {
public:
    ThresholdGuard() : saved_(tuning::parallelHashThreshold()) {}
    ~ThresholdGuard() { tuning::setParallelHashThreshold(saved_); }

private:
    std::uint64_t saved_;
};

TEST(ParallelHashing, ThreadsOnlyForLongBodies) {
    const ThresholdGuard guard;
    // Set explicitly because the program may have started with threshold 0, and then the small
    // body would use a helper too.
    tuning::setParallelHashThreshold(tuning::defaultParallelHashThreshold);
    // The default threshold has to lie between these two sizes, 300000 bytes and 3 MiB.
    const Bytes small = randomBytes(300000, 1);
    const Bytes large = randomBytes(3u << 20, 2);

    // Returns how many helper jobs the work started, whatever earlier calls added to the counter.
    auto jobsFor = [](const std::function<void()>& work) {
        const std::uint64_t before = tuning::helperJobsStarted();
        work();
        return tuning::helperJobsStarted() - before;
    };
    Bytes smallContainer;
    Bytes largeContainer;
    EXPECT_EQ(jobsFor([&] { smallContainer = runEncrypt(small, "pw"); }), 0u);
    EXPECT_EQ(jobsFor([&] { runDecrypt(smallContainer, "pw"); }), 0u);
    // Writing a stream gets a thread of its own beside the reading one.
    EXPECT_EQ(jobsFor([&] { largeContainer = runEncrypt(large, "pw"); }), 2u);
    // runDecrypt reads the container twice: into a string (a hashing thread) and through a sink
    // of the caller's (a hashing and a writing thread).
    EXPECT_EQ(jobsFor([&] { EXPECT_EQ(runDecrypt(largeContainer, "pw").result, 0); }), 3u);
    // The threads wait for the next call: it starts none.
    const std::uint64_t threads = tuning::helperThreadsStarted();
    EXPECT_EQ(runDecrypt(largeContainer, "pw").result, 0);
    (void)runEncrypt(large, "pw");
    // Compares threads, not jobs: the two calls above do start jobs, but on threads that already
    // exist.
    EXPECT_EQ(tuning::helperThreadsStarted(), threads);
}

// From memory the engine knows how much is left: a container whose declared body is longer
// than that fails without a thread, however long the body it claims.
TEST(ParallelHashing, NoThreadForABodyTheInputCannotHold) {
    const ThresholdGuard guard;
    tuning::setParallelHashThreshold(tuning::defaultParallelHashThreshold);
    InnerPlaintext forged = innerFor(bytesOf("short"), 0);
    // Claims 8 MiB for a five-byte payload. Going by the claim alone, the reader would take the
    // body for a long one and start a helper.
    forged.bodyLength = std::int64_t{8} << 20;
    const Bytes small = seal(5, forged.serialize(), "pw", true);
    const Bytes genuine = runEncrypt(randomBytes(3u << 20, 3), "pw");

    for (const auto& [container, threads, status] :
         {std::tuple{small, 0u, statusMismatch}, std::tuple{genuine, 1u, statusOk}}) {
        const std::uint64_t before = tuning::helperJobsStarted();
        // Neither row expects statusError, so a status the call didn't store would be noticed.
        std::int32_t result = statusError;
        std::size_t length = 0;
        // The text itself isn't needed; free accepts null, so a refused container needs no branch
        // of its own.
        std::free(decryptFromBuffer(container.data(), container.size(), "pw", &result, &length));
        EXPECT_EQ(result, status);
        EXPECT_EQ(tuning::helperJobsStarted() - before, threads);
    }
}

TEST(ParallelHashing, BothWaysReadWhatTheOtherWrote) {
    const ThresholdGuard guard;
    const std::size_t piece = static_cast<std::size_t>(tuning::parallelPieceSize);
    // One byte below, at and above 4096, the piece size and 1 MiB, plus a body of several pieces
    // with a remainder.
    std::vector<std::size_t> sizes = {
        0,     1,         4095,           4096,           4097,     piece - 1,
        piece, piece + 1, 4 * piece + 17, (1u << 20) - 1, 1u << 20, (1u << 20) + 1};
    // The fixed seed gives the same extra sizes on each run, so a failure can be repeated.
    std::mt19937 random(42);
    for (int i = 0; i < 6; ++i) {
        sizes.push_back(std::uniform_int_distribution<std::size_t>(0, 3 * piece)(random));
    }
    // 0 sends each body to the second thread and never sends none. With 18 sizes, 5 writer and 3
    // reader settings, 90 containers are read 270 times.
    const std::uint64_t thresholds[] = {0, 4096, piece, std::uint64_t{1} << 20, never};
    for (const std::size_t size : sizes) {
        const Bytes payload = randomBytes(size, static_cast<std::uint32_t>(size));
        for (const std::uint64_t writer : thresholds) {
            tuning::setParallelHashThreshold(writer);
            const Bytes container = runEncrypt(payload, "pw");
            for (const std::uint64_t reader : {std::uint64_t{0}, never, std::uint64_t{4096}}) {
                // Writer and reader share one setting, so it has to be changed between the two
                // calls.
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
        // Starts at 18, behind version and salt, so the flipped bit falls into the encrypted part.
        const std::size_t at =
            std::uniform_int_distribution<std::size_t>(18, changed.size() - 1)(random);
        changed[at] = static_cast<unsigned char>(changed[at] ^ 0x40);
        tuning::setParallelHashThreshold(0);
        const DecryptOutcome parallel = runDecrypt(changed, "pw");
        tuning::setParallelHashThreshold(never);
        const DecryptOutcome serial = runDecrypt(changed, "pw");
        // Where the damage sits decides how the reader fails; both ways have to agree on the
        // status and on the error.
        EXPECT_EQ(parallel.result, serial.result) << at;
        EXPECT_EQ(parallel.error, serial.error) << at;
        EXPECT_NE(parallel.result, 0) << at;
    }
}

// Linux lists one entry per thread of the process here, so the count includes the calling thread
// and idle helpers.
std::size_t liveThreads() {
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
}

// Gives zeros, then fails the way a dying disk would, from inside the stream.
class FailingInput final : public std::streambuf {
public:
    explicit FailingInput(std::size_t goodBytes) : left_(goodBytes) {}

protected:
    // The stream calls this when its buffer is used up. With 1048576 good bytes it hands out 104
    // chunks of 10000 and one of 8576, and the next call throws.
    int_type underflow() override {
        if (left_ == 0) {
            throw std::runtime_error("disk gone");
        }
        const std::size_t n = std::min(left_, chunk_.size());
        left_ -= n;
        setg(chunk_.data(), chunk_.data(), chunk_.data() + n);
        return traits_type::to_int_type(chunk_[0]);
    }

private:
    std::size_t left_;
    std::vector<char> chunk_ = std::vector<char>(10000);
};

// Takes `capacity` bytes of payload, then fails.
class FullSink final : public PayloadSink {
public:
    explicit FullSink(std::size_t capacity) : left_(capacity) {}
    void write(const unsigned char*, std::size_t size) override {
        // A write that doesn't fit is refused whole, and the room left stays as it was.
        if (size > left_) {
            throw std::runtime_error("sink full");
        }
        left_ -= size;
    }

private:
    std::size_t left_;
};

// Takes `capacity` bytes, then refuses everything.
class FullOutput final : public std::streambuf {
public:
    // Only the put area is set up. Once it is full, the inherited overflow reports end of file,
    // which makes the ostream set badbit. The vector must not be resized later, since the put area
    // points into it.
    explicit FullOutput(std::size_t capacity) : bytes_(capacity) {
        setp(bytes_.data(), bytes_.data() + bytes_.size());
    }

private:
    std::vector<char> bytes_;
};

TEST(ParallelHashing, AFailingCallLeavesNoThreadBehind) {
    const ThresholdGuard guard;
    // Forces the helper threads into use, so the failures happen while two threads work together.
    tuning::setParallelHashThreshold(0);
    constexpr std::size_t size = 3u << 20;
    const std::string payload(size, 'x');
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* error;
    };
    const Case cases[] = {
        {"input ends early",
         [&] {
             std::istringstream in(payload.substr(1));
             std::ostringstream out;
             encryptStream(in, size, out, "pw");
         },
         "stream length parameter has wrong value"},
        {"input goes on",
         [&] {
             std::istringstream in(payload + "y");
             std::ostringstream out;
             encryptStream(in, size, out, "pw");
         },
         "stream length parameter has wrong value"},
        {"input fails on the reading thread",
         [&] {
             FailingInput failing(size / 3);
             std::istream in(&failing);
             // An istream swallows exceptions from its buffer and sets badbit; with badbit in the
             // mask it rethrows the original, so "disk gone" reaches the caller.
             in.exceptions(std::ios::badbit);
             std::ostringstream out;
             encryptStream(in, size, out, "pw");
         },
         "disk gone"},
        {"output refuses while input is read ahead",
         [&] {
             std::istringstream in(payload);
             FullOutput full(200000);
             std::ostream out(&full);
             encryptStream(in, size, out, "pw");
         },
         "error writing output"},
        {"payload sink fails while the body is still read",
         [&] {
             const Bytes container = runEncrypt(Bytes(payload.begin(), payload.end()), "pw");
             std::istringstream in(std::string(container.begin(), container.end()));
             FullSink full(size / 2);
             decryptStream(in, full, "pw");
         },
         "sink full"},
    };
    // A sanitizer runtime starts a thread of its own along with the first one of the process.
    (void)runEncrypt(Bytes(payload.begin(), payload.end()), "pw");
    for (const Case& c : cases) {
        // Helpers left waiting by the encryption above are in this count already, so an increase
        // means a thread this case left behind.
        const std::size_t before = liveThreads();
        try {
            c.call();
            ADD_FAILURE() << c.name << ": no error";
        } catch (const std::exception& error) {
            EXPECT_STREQ(error.what(), c.error) << c.name;
        }
        EXPECT_EQ(liveThreads(), before) << c.name;
    }
}

} // namespace
} // namespace veilnote::test
