// The stronger container's chunks sealed and opened with 1, 2 and 16 helper threads beside the
// calling one, through the streams and through the buffer interface (whose memory every thread
// reads and writes in place). Whatever the count, a payload gives the same container byte for
// byte as the calling thread alone writes, and comes back out of it unchanged; a damaged or cut
// container gives the same verdict and lets out the same verified chunks; a failure ends the call.
//
// The random source is fixed in this executable (RAND_bytes is interposed), so that two writes of
// one payload are the same bytes.
#include "veilnote/core/engine_tuning.h"
#include "veilnote/core/secret_buffer.h"
#include "veilnote/core/secret_stream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

extern "C" int RAND_bytes(unsigned char* buf, int num) {
    for (int i = 0; i < num; ++i) {
        buf[i] = static_cast<unsigned char>(i * 37 + 11);
    }
    return 1;
}

namespace veilnote {
namespace {

constexpr StrongFormat cheapKey{1, 8, 1};
const std::string password = "helpers";

constexpr std::size_t chunk = 65536;
constexpr std::size_t stored = chunk + 16;
constexpr std::size_t body = 76; // where the chunks start
// Chunks go through the engine 16 at a time.
constexpr std::size_t batch = 16;

const std::size_t helperCounts[] = {1, 2, 16};

class HelperCount {
public:
    explicit HelperCount(std::size_t count) : saved_(tuning::chunkHelperThreads()) {
        tuning::setChunkHelperThreads(count);
    }
    ~HelperCount() { tuning::setChunkHelperThreads(saved_); }
    HelperCount(const HelperCount&) = delete;
    HelperCount& operator=(const HelperCount&) = delete;

private:
    std::size_t saved_;
};

std::string patterned(std::size_t size) {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        text[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
    }
    return text;
}

std::string sealedByStream(const std::string& payload) {
    std::istringstream in(payload);
    std::ostringstream out;
    encryptStreamStrong(in, payload.size(), out, password, cheapKey);
    return std::move(out).str();
}

struct KeyRelease {
    void operator()(HeldKey* key) const noexcept { releaseHeldKey(key); }
};

std::string sealedByBuffer(const std::string& payload) {
    const std::unique_ptr<HeldKey, KeyRelease> key(
        deriveHeldKey(password.c_str(), cheapKey.memoryKiB, cheapKey.passes, cheapKey.lanes));
    std::size_t length = 0;
    unsigned char* sealed = encryptToBufferWithKey(
        reinterpret_cast<const unsigned char*>(payload.data()), payload.size(), key.get(), &length);
    EXPECT_NE(sealed, nullptr);
    std::string container(reinterpret_cast<const char*>(sealed), sealed != nullptr ? length : 0);
    std::free(sealed);
    return container;
}

// How a decryption ended and what it let out (from the buffer interface, which gives out nothing
// of a damaged payload: as many zeros as verified).
struct Opened {
    std::optional<DecryptStatus> status; // none: an error was raised
    std::string output;
    friend bool operator==(const Opened&, const Opened&) = default;
};

std::ostream& operator<<(std::ostream& os, const Opened& opened) {
    return os << "status " << (opened.status ? std::to_string(*opened.status) : "error") << ", "
              << opened.output.size() << " bytes";
}

struct StringSink final : PayloadSink {
    std::string bytes;
    void write(const unsigned char* data, std::size_t size) override {
        bytes.append(reinterpret_cast<const char*>(data), size);
    }
};

Opened openedByStream(const std::string& container) {
    std::istringstream in(container);
    StringSink sink;
    Opened result;
    try {
        result.status = decryptStream(in, sink, password);
    } catch (const ContainerError&) {
    }
    result.output = sink.bytes;
    return result;
}

Opened openedByBuffer(const std::string& container) {
    std::int32_t status = statusError;
    std::size_t length = 0;
    unsigned char* plain =
        decryptFromBuffer(reinterpret_cast<const unsigned char*>(container.data()),
                          container.size(), password.c_str(), &status, &length);
    Opened result;
    if (status != statusError) {
        result.status = static_cast<DecryptStatus>(status);
    }
    if (plain != nullptr) {
        result.output.assign(reinterpret_cast<const char*>(plain), length);
    } else if (status == statusDamaged) {
        result.output.assign(length, '\0');
    }
    std::free(plain);
    return result;
}

// Around the chunk and the batch, and several batches with a short last chunk.
const std::size_t payloadSizes[] = {0,
                                    1,
                                    chunk - 1,
                                    chunk,
                                    chunk + 1,
                                    batch* chunk - 1,
                                    batch* chunk,
                                    batch* chunk + 1,
                                    (2 * batch + 1) * chunk + 7,
                                    5 * batch* chunk + 3};

TEST(ParallelChunks, EveryCountWritesTheSameBytesAndReadsThemBack) {
    for (const std::size_t size : payloadSizes) {
        const std::string payload = patterned(size);
        std::string alone;
        {
            const HelperCount none(0);
            alone = sealedByStream(payload);
        }
        const std::size_t chunks = size == 0 ? 1 : (size + chunk - 1) / chunk;
        ASSERT_EQ(alone.size(), body + size + chunks * 16) << size;
        for (const std::size_t helpers : helperCounts) {
            const HelperCount count(helpers);
            EXPECT_TRUE(sealedByStream(payload) == alone) << size << " bytes, " << helpers;
            EXPECT_TRUE(sealedByBuffer(payload) == alone) << size << " bytes, " << helpers;
            const Opened expected{statusOk, payload};
            EXPECT_EQ(openedByStream(alone), expected) << size << " bytes, " << helpers;
            EXPECT_EQ(openedByBuffer(alone), expected) << size << " bytes, " << helpers;
        }
    }
}

std::string withByteFlipped(std::string container, std::size_t at) {
    container[at] = static_cast<char>(container[at] ^ 0x01);
    return container;
}

// 35 full chunks and one of 100 bytes: two full batches and a short third. Each row damages the
// container its way; exactly the chunks before the damage come out, whichever thread opened them.
TEST(ParallelChunks, DamageLetsOutTheSameVerifiedChunksOnEveryCount) {
    const std::string payload = patterned(35 * chunk + 100);
    std::string good;
    {
        const HelperCount none(0);
        good = sealedByStream(payload);
    }
    const auto flipped = [&](std::size_t at) {
        return withByteFlipped(good, at);
    };
    const auto storedChunk = [&](std::size_t i) {
        return good.substr(body + i * stored, stored);
    };
    const struct {
        const char* name;
        std::string container;
        std::size_t chunksOut;
    } rows[] = {
        {"the first chunk's text", flipped(body + 10), 0},
        {"the first batch's last chunk", flipped(body + (batch - 1) * stored + 9), batch - 1},
        {"the second batch's first chunk", flipped(body + batch * stored + 9), batch},
        {"the last chunk's tag", flipped(good.size() - 1), 35},
        // A batch's last chunk sealed as a middle one: read as the last, it fails.
        {"cut at the end of the first batch", good.substr(0, body + batch * stored), batch - 1},
        {"cut at the end of the second batch", good.substr(0, body + 2 * batch * stored),
         2 * batch - 1},
        {"cut inside the third batch", good.substr(0, body + 33 * stored + 500), 33},
        {"cut inside the last chunk's tag", good.substr(0, good.size() - 1), 35},
        {"cut after the header", good.substr(0, body), 0},
        {"a chunk appended", good + storedChunk(0), 35},
        {"two chunks swapped across batches",
         good.substr(0, body + (batch - 1) * stored) + storedChunk(batch) + storedChunk(batch - 1) +
             good.substr(body + (batch + 1) * stored),
         batch - 1},
        {"a chunk of the second batch removed",
         good.substr(0, body + 20 * stored) + good.substr(body + 21 * stored), 20},
    };
    for (const auto& row : rows) {
        const Opened expected{statusDamaged, payload.substr(0, row.chunksOut * chunk)};
        const Opened zeros{statusDamaged, std::string(row.chunksOut * chunk, '\0')};
        for (const std::size_t helpers :
             {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{16}}) {
            const HelperCount count(helpers);
            EXPECT_EQ(openedByStream(row.container), expected) << row.name << ", " << helpers;
            EXPECT_EQ(openedByBuffer(row.container), zeros) << row.name << ", " << helpers;
        }
    }
}

// Takes `room` bytes, then refuses.
class ShortOutput final : public std::streambuf {
public:
    explicit ShortOutput(std::size_t room) : room_(room) {}

protected:
    std::streamsize xsputn(const char*, std::streamsize n) override {
        const auto taken = std::min(n, static_cast<std::streamsize>(room_));
        room_ -= static_cast<std::size_t>(taken);
        return taken;
    }
    int_type overflow(int_type ch) override {
        return room_ == 0 ? traits_type::eof() : (--room_, traits_type::not_eof(ch));
    }

private:
    std::size_t room_;
};

// A payload sink that gives up after `room` bytes, as a full disk would.
struct RefusingSink final : PayloadSink {
    std::size_t room;
    explicit RefusingSink(std::size_t bytes) : room(bytes) {}
    void write(const unsigned char*, std::size_t size) override {
        if (size > room) {
            throw std::runtime_error("disk full");
        }
        room -= size;
    }
};

TEST(ParallelChunks, AFailureEndsTheCallOnEveryCount) {
    const std::string payload = patterned(3 * batch * chunk + 5);
    std::string container;
    {
        const HelperCount none(0);
        container = sealedByStream(payload);
    }
    // What went wrong, as the call raised it.
    const auto raised = [](const std::function<void()>& call) -> std::string {
        try {
            call();
        } catch (const std::exception& error) {
            return error.what();
        }
        return "nothing";
    };
    const struct {
        const char* name;
        std::function<void()> call;
        std::string error;
    } rows[] = {
        {"an input shorter than declared",
         [&] {
             std::istringstream in(payload.substr(0, batch * chunk + 3));
             std::ostringstream out;
             encryptStreamStrong(in, payload.size(), out, password, cheapKey);
         },
         "stream length parameter has wrong value"},
        {"an input longer than declared",
         [&] {
             std::istringstream in(payload + "x");
             std::ostringstream out;
             encryptStreamStrong(in, payload.size(), out, password, cheapKey);
         },
         "stream length parameter has wrong value"},
        {"an output that refuses bytes in the second batch",
         [&] {
             std::istringstream in(payload);
             ShortOutput refusing(body + (batch + 3) * stored);
             std::ostream out(&refusing);
             encryptStreamStrong(in, payload.size(), out, password, cheapKey);
         },
         "error writing output"},
        {"a payload sink that fails in the third batch",
         [&] {
             std::istringstream in(container);
             RefusingSink refusing((2 * batch + 1) * chunk);
             decryptStream(in, refusing, password);
         },
         "disk full"},
    };
    for (const auto& row : rows) {
        for (const std::size_t helpers : helperCounts) {
            const HelperCount count(helpers);
            EXPECT_EQ(raised(row.call), row.error) << row.name << ", " << helpers;
        }
    }
}

// A note of a chunk costs no helper's wake-up; a file of many batches is shared out.
TEST(ParallelChunks, OnlyWorkOfSeveralChunksIsSharedOut) {
    const HelperCount count(16);
    const auto jobsFor = [](const std::function<void()>& work) {
        const std::uint64_t before = tuning::helperJobsStarted();
        work();
        return tuning::helperJobsStarted() - before;
    };
    for (const std::size_t size : {std::size_t{0}, std::size_t{100}, chunk}) {
        const std::string payload = patterned(size);
        std::string container;
        EXPECT_EQ(jobsFor([&] { container = sealedByStream(payload); }), 0u) << size;
        EXPECT_EQ(jobsFor([&] { EXPECT_EQ(openedByStream(container).status, statusOk); }), 0u)
            << size;
    }
    const std::string large = patterned(4 * batch * chunk);
    std::string container;
    EXPECT_GT(jobsFor([&] { container = sealedByStream(large); }), 0u);
    EXPECT_GT(jobsFor([&] { EXPECT_EQ(openedByStream(container).status, statusOk); }), 0u);
}

} // namespace
} // namespace veilnote
