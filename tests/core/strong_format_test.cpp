// The stronger container (version 6) against an implementation of its own
// (support/strong_reference.py: the reference Argon2 and python3-cryptography): each reads what
// the other writes, and the engine refuses every damaged or hostile container without letting a
// byte of an unverified chunk out.
#include "counting_deriver.h"
#include "raw_container.h"
#include "veilnote/core/secret_buffer.h"
#include "veilnote/core/secret_stream.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

// Seals payloads with the engine or with a Python program, opens them with the other, and repeats
// this with damaged bytes, hostile costs, held keys and a key deriver that counts or fails. A
// payload from patterned() becomes a container in sealed() or Reference::seal(), may be damaged by
// withByteFlipped() or substr(), and ends in opened(), which records the status or fault with
// whatever bytes came out. Offsets and sizes are spelled out by hand, so a change to the
// container's layout has to be made here too. The later tests keep returned memory in Block and
// keys in OwnedKey, which release them.
extern char** environ;

namespace veilnote {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

// Cheap enough for a test, and with two lanes, so the lanes' order is checked too.
constexpr StrongFormat testCost{2, 64, 1};
// Payload bytes per full chunk. The damage tests rely on it twice: to find a chunk in the
// container and to check that output stops at a chunk's end.
constexpr std::size_t chunk = 65536;

// The non-ASCII letters make this a test of bytes as well: engine and reference must derive from
// the same UTF-8 sequence. The mismatch test changes nothing but the case of its letters.
const std::string password = "Pässwörd Łódź 42";

// Hex lets the password reach the Python process as plain ASCII, whatever the locale makes of its
// arguments.
std::string hexOf(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : bytes) {
        // Without the cast a byte above 0x7F could be a negative char and index before the table.
        // With it 0xC3 gives digits[12] and digits[3], "c3".
        const auto b = static_cast<unsigned char>(c);
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

// The bytes depend on the index alone, so a shorter payload is a prefix of a longer one; the
// damage tests compare against prefixes. The i / 7 term makes chunks differ: i * 131 alone repeats
// every 256 bytes, so all full chunks would be equal and swapping two would change no text. With
// it, chunk 0 starts with 0 and chunk 1 with 65536 / 7 = 9362, whose low byte is 146.
std::string patterned(std::size_t size) {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        text[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
    }
    return text;
}

// Drives the Python implementation through two files, "in" and "out", in a temporary directory of
// its own. Each call overwrites them, so one object serves one call at a time.
class Reference {
public:
    Reference() {
        // mkdtemp writes the chosen name over the X's, so this has to be a modifiable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/strong-reference-XXXXXX";
        dir_ = ::mkdtemp(pattern);
    }
    ~Reference() { fs::remove_all(dir_); }
    // A copy would share the directory, and the first destructor to run would delete it under the
    // other.
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;

    // The two 32-digit hex values are constant, so the same payload, cost and flaw are sealed from
    // the same inputs each time. A flaw names a deliberate mistake for the program to make, which
    // yields containers that byte flipping could not: their chunks are sealed under the right key
    // but flagged wrongly.
    std::string seal(std::string_view payload, const StrongFormat& cost,
                     const std::string& flaw = {}) {
        write("in", payload);
        std::vector<std::string> args{"seal",
                                      hexOf(password),
                                      "000102030405060708090a0b0c0d0e0f",
                                      "f0e0d0c0b0a090807060504030201000",
                                      std::to_string(cost.memoryKiB),
                                      std::to_string(cost.passes),
                                      std::to_string(cost.lanes),
                                      path("in"),
                                      path("out")};
        // Left out when empty, as an empty string would still arrive as one more argument.
        if (!flaw.empty()) {
            args.push_back(flaw);
        }
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
        // return a string.
        EXPECT_EQ(run(args), 0);
        return read("out");
    }

    // The payload, or nothing when the reference refuses the container.
    std::optional<std::string> open(std::string_view container) {
        write("in", container);
        // A refusal is any result but 0, which includes the -1 that run() gives for a process that
        // did not start or was killed.
        if (run({"open", hexOf(password), path("in"), path("out")}) != 0) {
            return std::nullopt;
        }
        return read("out");
    }

private:
    std::string path(const char* name) const { return (dir_ / name).string(); }

    void write(const char* name, std::string_view bytes) const {
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // the Python process opens the file. Opening it also truncates, so nothing of a longer
        // earlier container remains.
        std::ofstream(path(name), std::ios::binary).write(bytes.data(), std::ssize(bytes));
    }
    std::string read(const char* name) const {
        std::ifstream in(path(name), std::ios::binary);
        // Stream buffer iterators take the bytes as they are; formatted reading would skip those
        // that look like white space.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Starts the program without a shell, so no argument needs quoting. Returns its exit code, or
    // -1 when it could not be started or did not exit by itself.
    static int run(const std::vector<std::string>& args) {
        std::vector<std::string> all{"/usr/bin/python3", VEILNOTE_STRONG_REFERENCE};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        argv.reserve(all.size() + 1);
        // The pointers lead into the strings of "all", hence the loop by reference and no change
        // to "all" from here on: even a move could relocate the characters of a short string.
        for (std::string& arg : all) {
            argv.push_back(arg.data());
        }
        // posix_spawn finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        pid_t pid = 0;
        // posix_spawn returns an error number rather than setting errno, so everything but 0 is a
        // failure and leaves no child to wait for.
        if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
            return -1;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // The exit code has meaning only after a normal exit; a process ended by a signal has none
        // and becomes -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path dir_;
};

// Declares exactly the payload's size, which the engine checks against what it reads. Two calls
// with the same payload give different containers, since each write takes a new salt and nonce.
std::string sealed(std::string_view payload, const StrongFormat& cost = testCost) {
    std::istringstream in{std::string(payload)};
    std::ostringstream out;
    encryptStreamStrong(in, payload.size(), out, password, cost);
    return std::move(out).str();
}

// What a decryption let out, and how it ended.
struct Opened {
    std::optional<DecryptStatus> status; // none: an error was raised
    // Set only when a ContainerError was raised. After opened() returns, exactly one of status and
    // fault holds a value.
    std::optional<ContainerFault> fault;
    std::string output;
};

// Only ContainerError is turned into a result; another exception passes through and fails the test
// that called.
Opened opened(const std::string& container, const std::string& with = password) {
    struct Sink final : PayloadSink {
        std::string bytes;
        void write(const unsigned char* data, std::size_t size) override {
            bytes.append(reinterpret_cast<const char*>(data), size);
        }
    } sink;
    Opened result;
    std::istringstream in(container);
    try {
        result.status = decryptStream(in, sink, with);
    } catch (const ContainerError& error) {
        result.fault = error.fault();
    }
    // Taken after the try block, so bytes that reached the sink before an error are seen as well.
    // The checks that nothing unverified gets out depend on this.
    result.output = sink.bytes;
    return result;
}

// Where a container's chunks start, and how much each full one takes there.
constexpr std::size_t body = 76;
// The 16 bytes after the text are the chunk's tag. Chunk n starts at body + n * stored, so chunk 1
// starts at 76 + 65552 = 65628 and the tag of chunk 0 ends just before it.
constexpr std::size_t stored = chunk + 16;

// Works on its own copy, so the caller's container stays good for the next row. One bit is the
// smallest damage there is, and it makes the new value predictable: version 6 becomes 7, 1 pass
// becomes 0. The position is not checked and must lie inside the container.
std::string withByteFlipped(std::string container, std::size_t at) {
    container[at] = static_cast<char>(container[at] ^ 0x01);
    return container;
}

// Chunks go through the engine 16 at a time: the sizes around those batches too.
constexpr std::size_t batch = 16;
// Exact multiples matter because their last chunk is full and no shorter one follows to mark the
// end. The largest size, 33 * 65536 + 7 = 2162695, makes two whole batches, then one full chunk
// and one of 7 bytes.
const std::size_t payloadSizes[] = {0,
                                    1,
                                    chunk - 1,
                                    chunk,
                                    chunk + 1,
                                    2 * chunk + 100,
                                    batch* chunk,
                                    batch* chunk + 1,
                                    (2 * batch + 1) * chunk + 7};

TEST(StrongFormat, TheEngineReadsWhatTheReferenceWrites) {
    Reference reference;
    for (const std::size_t size : payloadSizes) {
        const std::string payload = patterned(size);
        const Opened result = opened(reference.seal(payload, testCost));
        EXPECT_EQ(result.status, std::optional(statusOk)) << size;
        EXPECT_EQ(result.output, payload) << size;
    }
}

TEST(StrongFormat, TheReferenceReadsWhatTheEngineWrites) {
    Reference reference;
    for (const std::size_t size : payloadSizes) {
        const std::string payload = patterned(size);
        const std::string container = sealed(payload);
        // Header, one 16-byte tag per chunk, and the text, which does not grow. The chunk count
        // rounds up, but an empty payload still has one chunk: 0 bytes give 76 + 16 = 92, and
        // 65537 bytes give 76 + 32 + 65537 = 65645.
        EXPECT_EQ(container.size(), 76 + (size == 0 ? 1 : (size + chunk - 1) / chunk) * 16 + size)
            << size;
        EXPECT_EQ(reference.open(container), std::optional(payload)) << size;
    }
}

TEST(StrongFormat, EveryWriteHasItsOwnSaltAndNonce) {
    const std::string first = sealed("same");
    const std::string second = sealed("same");
    // Bytes 12 to 27 are the salt and 28 to 43 the nonce. The 12 bytes before them hold version,
    // family, suite and cost, which have to stay the same for equal settings.
    EXPECT_NE(first.substr(12, 32), second.substr(12, 32));
    EXPECT_EQ(first.substr(0, 12), second.substr(0, 12));
}

TEST(StrongFormat, TheBufferInterfaceReadsItToo) {
    const std::string container = sealed("a note");
    const auto* data = reinterpret_cast<const unsigned char*>(container.data());
    for (const auto& [with, expected] :
         {std::pair{password, statusOk}, std::pair{std::string("wrong"), statusMismatch}}) {
        std::int32_t status = statusMismatch;
        std::size_t length = 0;
        unsigned char* plain =
            decryptFromBuffer(data, container.size(), with.c_str(), &status, &length);
        EXPECT_EQ(status, expected);
        if (expected == statusOk) {
            ASSERT_NE(plain, nullptr);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(plain), length), "a note");
        } else {
            // No buffer comes back without a verified payload, so a caller may test the pointer as
            // well as the status.
            EXPECT_EQ(plain, nullptr);
        }
        // The caller owns the buffer and releases it with free, which accepts the null pointer of
        // the failed case.
        std::free(plain);
    }
}

// Damage past a verified header: the buffer interface gives no text, only how much checked out.
TEST(StrongFormat, TheBufferInterfaceTellsHowMuchCheckedOutBeforeTheDamage) {
    // The flipped byte, 76 + 65552 + 7 = 65635, is in the second chunk's text: the header and one
    // full chunk verify before it.
    const std::string container = withByteFlipped(sealed(patterned(3 * chunk)), body + stored + 7);
    std::int32_t status = statusMismatch;
    std::size_t length = 0;
    unsigned char* plain =
        decryptFromBuffer(reinterpret_cast<const unsigned char*>(container.data()),
                          container.size(), password.c_str(), &status, &length);
    EXPECT_EQ(status, statusDamaged);
    EXPECT_EQ(plain, nullptr);
    // The length is non-zero although the pointer is null. Here it counts verified bytes, so it
    // may be used as a buffer's size only after the pointer or status has been checked.
    EXPECT_EQ(length, chunk);
    std::free(plain);
}

// The header's tag already fails under the wrong key, so the answer comes before any chunk is read
// as payload.
TEST(StrongFormat, AWrongPasswordIsAMismatch) {
    const Opened result = opened(sealed(patterned(10)), "pässwörd łódź 42");
    EXPECT_EQ(result.status, std::optional(statusMismatch));
    EXPECT_TRUE(result.output.empty());
}

// Three chunks (64 KiB, 64 KiB, 100 bytes); each row damages the container its way. Whatever
// comes out must be whole verified chunks from the start of the payload.
TEST(StrongFormat, DamageIsRefusedAndNothingUnverifiedComesOut) {
    Reference reference;
    const std::string payload = patterned(2 * chunk + 100);
    // The engine's rows all start from this one container, so they differ in their damage alone
    // and not in salt or nonce.
    const std::string good = sealed(payload);
    const auto flipped = [&](std::size_t at) {
        return withByteFlipped(good, at);
    };
    struct Row {
        const char* name;
        std::string container;
        std::optional<DecryptStatus> status; // none: an error
    };
    // The header offsets: version, family, suite and lanes take bytes 0 to 3, memory starts at 4,
    // passes at 8, the salt at 12 and the nonce at 28. Flipping byte 3 turns 2 lanes into 3, and
    // byte 5 turns 64 KiB into 320; both are costs a reader grants, so the key is derived and the
    // header fails to verify, just as with a wrong password. Only the flip at byte 8 leaves the
    // permitted range and raises an error.
    const std::vector<Row> rows = {
        {"version", flipped(0), statusTooNew}, // 7
        {"family", flipped(1), statusTooNew},
        {"suite", flipped(2), statusTooNew},
        {"lanes", flipped(3), statusMismatch},
        {"memory", flipped(5), statusMismatch},
        {"passes", flipped(8), std::nullopt}, // 0 passes: out of range
        {"salt", flipped(20), statusMismatch},
        {"nonce", flipped(30), statusMismatch},
        {"header tag", flipped(50), statusMismatch},
        // From here the header verified: the password is right, the data damaged.
        {"first chunk's text", flipped(body + 10), statusDamaged},
        {"first chunk's tag", flipped(body + stored - 1), statusDamaged},
        {"last chunk's text", flipped(body + 2 * stored + 5), statusDamaged},
        {"last chunk's tag", flipped(good.size() - 1), statusDamaged},
        {"middle chunk removed", good.substr(0, body + stored) + good.substr(body + 2 * stored),
         statusDamaged},
        {"chunks swapped",
         good.substr(0, body) + good.substr(body + stored, stored) + good.substr(body, stored) +
             good.substr(body + 2 * stored),
         statusDamaged},
        {"cut at a chunk's end", good.substr(0, body + 2 * stored), statusDamaged},
        {"cut inside a chunk", good.substr(0, body + stored + 1000), statusDamaged},
        {"cut inside a tag", good.substr(0, good.size() - 3), statusDamaged},
        {"cut after the header", good.substr(0, body), statusDamaged},
        {"cut inside the header", good.substr(0, 40), std::nullopt},
        {"a byte appended", good + "x", statusDamaged},
        {"a chunk appended", good + good.substr(body, stored), statusDamaged},
        {"no chunk flagged last", reference.seal(payload, testCost, "no-last"), statusDamaged},
        {"the first chunk flagged last", reference.seal(payload, testCost, "early-last"),
         statusDamaged},
        // Two full chunks, then an empty one flagged last: the payload's own prefix.
        {"an empty chunk after full ones",
         reference.seal(patterned(2 * chunk), testCost, "empty-tail"), statusDamaged},
    };
    for (const Row& row : rows) {
        const Opened result = opened(row.container);
        EXPECT_EQ(result.status, row.status) << row.name;
        // The payload's last chunk has 100 bytes, so a whole number of chunks also means that the
        // last one stayed inside.
        EXPECT_EQ(result.output.size() % chunk, 0u) << row.name;
        // Compares with as much of the payload as came out. Output longer than the payload fails
        // too, because substr stops at the payload's end.
        EXPECT_EQ(result.output, payload.substr(0, result.output.size())) << row.name;
        // The reference has to refuse the same containers, so that both implementations agree on
        // what is invalid and not only on what is valid.
        EXPECT_EQ(reference.open(row.container), std::nullopt) << row.name;
    }
}

// Past the first batch of chunks, too, exactly the chunks before the damage come out.
TEST(StrongFormat, DamageInALaterBatchLetsOutExactlyTheChunksBeforeIt) {
    // 22 full chunks and one of 100 bytes: a whole batch of 16, then a second batch of 7.
    const std::string payload = patterned((batch + 6) * chunk + 100);
    const std::string good = sealed(payload);
    const auto flipped = [&](std::size_t at) {
        return withByteFlipped(good, at);
    };
    // chunksOut equals the index of the first chunk that fails, counting from 0. Damage at body +
    // 17 * stored + 9 hits chunk 17, so chunks 0 to 16 come out, which is 17, the whole first
    // batch and one more.
    const struct {
        const char* name;
        std::string container;
        std::size_t chunksOut;
    } rows[] = {
        {"chunk 3 of the first batch", flipped(body + 3 * stored + 9), 3},
        {"the first batch's last chunk", flipped(body + (batch - 1) * stored + 9), batch - 1},
        {"the second batch's second chunk", flipped(body + (batch + 1) * stored + 9), batch + 1},
        // The first batch's last chunk was sealed as a middle one: read as the last, it fails.
        {"cut at the end of the first batch", good.substr(0, body + batch * stored), batch - 1},
        {"cut inside the second batch", good.substr(0, body + (batch + 2) * stored + 500),
         batch + 2},
        {"cut inside the last chunk's tag", good.substr(0, good.size() - 1), batch + 6},
    };
    for (const auto& row : rows) {
        const Opened result = opened(row.container);
        EXPECT_EQ(result.status, std::optional(statusDamaged)) << row.name;
        EXPECT_EQ(result.output.size(), row.chunksOut * chunk) << row.name;
        EXPECT_TRUE(payload.starts_with(result.output)) << row.name;
    }
    // The undamaged container must open in full, or the rows above would prove little. Comparing
    // inside EXPECT_TRUE keeps a failure from printing well over a megabyte of text twice.
    EXPECT_TRUE(opened(good).output == payload);
}

// A header asking for more than a reader grants is refused before the key derivation takes
// memory or time: none of these would finish quickly otherwise.
TEST(StrongFormat, HostileCostsAreRefusedAtOnce) {
    const std::string good = sealed("x");
    // Rewrites the cost and leaves the header's tag as it was. That does not matter here, since
    // the range check has to refuse the header before there is a key to verify the tag with.
    auto withCost = [&](std::uint8_t lanes, std::uint32_t memory, std::uint32_t passes) {
        std::string container = good;
        container[3] = static_cast<char>(lanes);
        // Both numbers are stored lowest byte first: 4194305 is 0x00400001 and becomes 01 00 40
        // 00.
        for (std::size_t i = 0; i < 4; ++i) {
            container[4 + i] = static_cast<char>(memory >> (8 * i));
            container[8 + i] = static_cast<char>(passes >> (8 * i));
        }
        return container;
    };
    // Each row but the last breaks one limit and keeps the other values acceptable, so a missing
    // check shows by name. With 16 lanes at 8 KiB each the least memory is 128 KiB, and 127 is one
    // short.
    const struct {
        const char* name;
        std::string container;
    } rows[] = {
        {"4 GiB and 1 KiB", withCost(4, 4194305, 3)},
        {"no passes", withCost(4, 65536, 0)},
        {"17 passes", withCost(4, 65536, 17)},
        {"no lanes", withCost(0, 65536, 3)},
        {"17 lanes", withCost(17, 65536, 3)},
        {"less than 8 KiB a lane", withCost(16, 127, 1)},
        {"all of it", withCost(255, 0xFFFFFFFF, 0xFFFFFFFF)},
    };
    for (const auto& row : rows) {
        const Opened result = opened(row.container);
        // The refusal is an error and not a status, so it can't be taken for a wrong password.
        EXPECT_EQ(result.status, std::nullopt) << row.name;
        EXPECT_EQ(result.fault, std::optional(ContainerFault::invalidHeader)) << row.name;
    }
}

TEST(StrongFormat, TheWriterRefusesWhatNoReaderWouldRead) {
    // In order: no lanes, 4 KiB where one lane needs 8, no passes, 17 lanes. The last gets 1024
    // KiB, more than the 17 * 8 = 136 it needs, so that only the lane count is at fault.
    for (const StrongFormat cost : {StrongFormat{0, 64, 1}, StrongFormat{1, 4, 1},
                                    StrongFormat{1, 64, 0}, StrongFormat{17, 1024, 1}}) {
        std::istringstream in("x");
        std::ostringstream out;
        try {
            encryptStreamStrong(in, 1, out, password, cost);
            ADD_FAILURE() << "accepted " << int(cost.lanes) << " " << cost.memoryKiB;
        } catch (const ContainerError& error) {
            EXPECT_EQ(error.fault(), ContainerFault::keyDerivation);
        }
        // The refusal has to come before the header is written, or the caller would be left with
        // the start of a file nobody can open.
        EXPECT_TRUE(out.str().empty());
    }
    // An input shorter or longer than declared.
    for (const std::uint64_t declared : {0u, 5u, 7u, 70000u}) {
        std::istringstream in("123456");
        std::ostringstream out;
        try {
            encryptStreamStrong(in, declared, out, password, testCost);
            ADD_FAILURE() << declared;
        } catch (const ContainerError& error) {
            EXPECT_EQ(error.fault(), ContainerFault::wrongLength) << declared;
        }
    }
}

// The buffer interface's results, owned.
struct Block {
    unsigned char* data = nullptr;
    std::size_t size = 0;
    Block() = default;
    // Two copies would free the same memory twice.
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    ~Block() { std::free(data); }
    std::string bytes() const { return {reinterpret_cast<const char*>(data), size}; }
};

using OwnedKey = OwnedHeldKey;

// The arguments change order: StrongFormat lists lanes, memory and passes, while deriveHeldKey
// takes memory, passes and lanes. Every call derives anew under a new salt; the result is null
// when the cost is refused or the derivation fails.
OwnedKey keyFor(const std::string& with, const StrongFormat& cost = testCost) {
    return OwnedKey(deriveHeldKey(with.c_str(), cost.memoryKiB, cost.passes, cost.lanes));
}

// Needs an empty Block, as the pointer is overwritten and not freed first.
void sealWith(const HeldKey* key, std::string_view payload, Block& out) {
    const auto* data = reinterpret_cast<const unsigned char*>(payload.data());
    out.data = encryptToBufferWithKey(data, payload.size(), key, &out.size);
}

// Opens through the buffer interface, keeping the key.
std::int32_t openKeeping(const std::string& container, const std::string& with, Block& out,
                         OwnedKey& key) {
    std::int32_t status = statusMismatch;
    HeldKey* kept = nullptr;
    out.data =
        decryptFromBufferKeepingKey(reinterpret_cast<const unsigned char*>(container.data()),
                                    container.size(), with.c_str(), &status, &out.size, &kept);
    // Takes ownership of the key at once and releases one held before. When no key was kept this
    // stores null, which the tests check for.
    key.reset(kept);
    return status;
}

TEST(HeldKey, WritesUnderOneSaltWithANewNonceEachTime) {
    Reference reference;
    const OwnedKey key = keyFor(password);
    ASSERT_NE(key, nullptr);
    // An empty payload, which still makes one chunk, and 65537 bytes, which make two.
    for (const std::size_t size : {std::size_t{0}, chunk + 1}) {
        const std::string payload = patterned(size);
        Block first;
        Block second;
        sealWith(key.get(), payload, first);
        sealWith(key.get(), payload, second);
        ASSERT_NE(first.data, nullptr);
        ASSERT_NE(second.data, nullptr);
        // Same cost and salt: the key needs deriving once; a nonce of its own for each write.
        EXPECT_EQ(first.bytes().substr(0, 28), second.bytes().substr(0, 28)) << size;
        EXPECT_NE(first.bytes().substr(28, 16), second.bytes().substr(28, 16)) << size;
        EXPECT_EQ(reference.open(first.bytes()), std::optional(payload)) << size;
        EXPECT_EQ(reference.open(second.bytes()), std::optional(payload)) << size;
    }
    // A new key is a new salt.
    Block other;
    // The temporary key lives to the end of this statement, long enough for the call that uses its
    // pointer.
    sealWith(keyFor(password).get(), "x", other);
    Block mine;
    sealWith(key.get(), "x", mine);
    EXPECT_NE(other.bytes().substr(12, 16), mine.bytes().substr(12, 16));
}

TEST(HeldKey, OpeningKeepsTheKeyOfVersion6Only) {
    const std::string strong = sealed("strong text");
    Block plain;
    OwnedKey kept;
    ASSERT_EQ(openKeeping(strong, password, plain, kept), statusOk);
    EXPECT_EQ(plain.bytes(), "strong text");
    ASSERT_NE(kept, nullptr);
    EXPECT_STREQ(heldKeyPassword(kept.get()), password.c_str()) << "kept beside the key";
    // The key kept writes what opens under the password, with the salt and cost read.
    Block again;
    sealWith(kept.get(), "edited", again);
    // The first 28 bytes are version, suite, cost and salt. They must match the container that was
    // read, because the kept key belongs to that salt and cost and the password has to lead to it
    // again.
    EXPECT_EQ(again.bytes().substr(0, 28), strong.substr(0, 28));
    EXPECT_EQ(opened(again.bytes()).output, "edited");

    Block wrong;
    OwnedKey none;
    EXPECT_EQ(openKeeping(strong, "wrong", wrong, none), statusMismatch);
    EXPECT_EQ(none, nullptr);

    std::istringstream in("old format");
    std::ostringstream v5;
    encryptStream(in, 10, v5, password);
    Block old;
    ASSERT_EQ(openKeeping(v5.str(), password, old, none), statusOk);
    EXPECT_EQ(old.bytes(), "old format");
    // The older format opens with the same call, but callers must be ready for success without a
    // key.
    EXPECT_EQ(none, nullptr);
}

TEST(HeldKey, ACostNoReaderAcceptsOrNoPasswordGivesNoKey) {
    for (const StrongFormat cost : {StrongFormat{0, 64, 1}, StrongFormat{1, 4, 1},
                                    StrongFormat{1, 64, 0}, StrongFormat{17, 1024, 1}}) {
        EXPECT_EQ(keyFor(password, cost), nullptr) << int(cost.lanes) << " " << cost.memoryKiB;
    }
    EXPECT_EQ(deriveHeldKey(nullptr, 64, 1, 1), nullptr);
    // The parameter is wider than the header's single byte for lanes, so the range has to be
    // checked before the value is narrowed.
    EXPECT_EQ(deriveHeldKey(password.c_str(), 64, 1, 256), nullptr) << "lanes above a byte";
    std::size_t length = 0;
    EXPECT_EQ(
        encryptToBufferWithKey(reinterpret_cast<const unsigned char*>("x"), 1, nullptr, &length),
        nullptr);
    // Releasing null has to be harmless, so that cleanup code needs no test of its own.
    releaseHeldKey(nullptr);
}

// Mappings of this process that are locked in RAM and left out of core dumps.
int lockedUndumpedMappings() {
    // Linux lists each mapping here with a VmFlags line of two-letter codes: "lo" stands for
    // locked and "dd" for left out of core dumps. The space in the search text makes it match at
    // the start of a code. Both must be on the same line to count.
    std::ifstream maps("/proc/self/smaps");
    int count = 0;
    for (std::string line; std::getline(maps, line);) {
        if (line.starts_with("VmFlags:") && line.find(" lo") != std::string::npos &&
            line.find(" dd") != std::string::npos) {
            ++count;
        }
    }
    return count;
}

TEST(HeldKey, LivesInMemoryLockedAndLeftOutOfDumps) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers make mlock do nothing; the release build checks this";
#endif
    // The key with its password, a short one and one longer than a page.
    for (const std::string& secret : {password, std::string(6000, 'p')}) {
        // Other mappings may already carry both flags, so the test compares with the count just
        // before and expects no fixed number.
        const int before = lockedUndumpedMappings();
        OwnedKey key = keyFor(secret);
        ASSERT_NE(key, nullptr);
        EXPECT_STREQ(heldKeyPassword(key.get()), secret.c_str());
        // One more mapping, also for the 6000-byte password: key and password share a single
        // locked region, however long the password is.
        EXPECT_EQ(lockedUndumpedMappings(), before + 1)
            << "the key is not locked (is RLIMIT_MEMLOCK below a page?)";
        key.reset();
        // Releasing the key must give the region back, or a long-running process would use up its
        // limit of locked memory.
        EXPECT_EQ(lockedUndumpedMappings(), before);
    }
    EXPECT_EQ(heldKeyPassword(nullptr), nullptr);
}

// A sink that keeps what it is given.
struct Collected final : PayloadSink {
    std::string bytes;
    void write(const unsigned char* data, std::size_t size) override {
        bytes.append(reinterpret_cast<const char*>(data), size);
    }
};

std::string originalFormat(std::string_view payload) {
    std::istringstream in{std::string(payload)};
    std::ostringstream out;
    encryptStream(in, payload.size(), out, password);
    return std::move(out).str();
}

// Reports the status alone; the Block frees the payload on return.
std::int32_t openThroughBuffer(const std::string& container, const std::string& with) {
    Block out;
    std::int32_t status = statusMismatch;
    out.data = decryptFromBuffer(reinterpret_cast<const unsigned char*>(container.data()),
                                 container.size(), with.c_str(), &status, &out.size);
    return status;
}

TEST(KeyDeriver, EveryArgon2idDerivationGoesThroughIt) {
    const std::string strong = sealed("strong");
    const std::string original = originalFormat("original");
    // Both containers and this key are made before any counting starts, so their own derivations
    // are not charged to a row.
    OwnedKey kept;
    {
        Collected sink;
        std::istringstream in(strong);
        ASSERT_EQ(decryptStreamKeepingKey(in, sink, password, kept), statusOk);
        ASSERT_NE(kept, nullptr);
    }
    // The expected counts follow from when a key is needed. A wrong password costs 1, since only a
    // derived key can show the mismatch; a held key costs 0 for writing and for reading; the
    // original format costs 0 because it does not derive its key with Argon2id.
    const struct {
        const char* name;
        std::function<bool()> run; // true when it did what it should
        int derivations;
    } cases[] = {
        {"a new key", [] { return keyFor(password) != nullptr; }, 1},
        {"a stream encrypted", [] { return !sealed("x").empty(); }, 1},
        {"written with a key held",
         [&] {
             Block out;
             sealWith(kept.get(), "x", out);
             return out.data != nullptr;
         },
         0},
        {"opened through the buffer interface",
         [&] { return openThroughBuffer(strong, password) == statusOk; }, 1},
        {"a wrong password", [&] { return openThroughBuffer(strong, "wrong") == statusMismatch; },
         1},
        {"opened as a stream", [&] { return opened(strong).output == "strong"; }, 1},
        {"opened with the key kept",
         [&] {
             Collected sink;
             std::istringstream in(strong);
             return decryptStreamWithKey(in, sink, *kept) == statusOk && sink.bytes == "strong";
         },
         0},
        {"the original format",
         [&] {
             return openThroughBuffer(original, password) == statusOk &&
                    opened(original).output == "original";
         },
         0},
    };
    for (const auto& c : cases) {
        // A new counter for each row, alive while run() works, so each count starts from zero.
        const test::CountingDeriver counting;
        EXPECT_TRUE(c.run()) << c.name;
        EXPECT_EQ(counting.derivations(), c.derivations) << c.name;
    }
}

// A key the deriver did not make (memory short, or nobody wants it any more) ends the job as
// an error, with nothing written and nothing let out.
TEST(KeyDeriver, AKeyNotDerivedEndsTheJob) {
    // Sealed while derivation still works; below, the same call would end in an error.
    const std::string strong = sealed("strong");
    for (const KeyDerivationResult answer : {keyNotDerived, keyNotWanted}) {
        const test::CountingDeriver failing(answer);
        EXPECT_EQ(keyFor(password), nullptr) << answer;
        // The buffer interface cannot raise, so it answers statusError, while the stream functions
        // throw. Neither may say mismatch, which would tell the user that a correct password was
        // wrong.
        EXPECT_EQ(openThroughBuffer(strong, password), statusError) << answer;
        const Opened result = opened(strong);
        EXPECT_EQ(result.fault, std::optional(ContainerFault::keyDerivation)) << answer;
        EXPECT_TRUE(result.output.empty()) << answer;
        std::istringstream in("plain");
        std::ostringstream out;
        EXPECT_THROW(encryptStreamStrong(in, 5, out, password, testCost), ContainerError);
        EXPECT_TRUE(out.str().empty()) << answer;
        // One attempt for each of the four operations above: the key, the buffer, the stream and
        // the encryption. A retry after a failure would raise the count.
        EXPECT_EQ(failing.derivations(), 4) << answer;
    }
}

// A key kept from one reading opens that container again and nothing else: not one of another
// salt or cost, not one of the original format; what it reads is checked as with a password.
TEST(HeldKey, OpensTheContainerItWasDerivedForAndNoOther) {
    const std::string payload = patterned(3 * chunk);
    const std::string container = sealed(payload);
    OwnedKey kept;
    Collected first;
    std::istringstream in(container);
    ASSERT_EQ(decryptStreamKeepingKey(in, first, password, kept), statusOk);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(first.bytes, payload);

    // Byte 40 is in the nonce, so that row still has the right salt and cost and is refused by the
    // header's tag. The row with another salt is the same payload sealed again. In the damaged row
    // only the first chunk, 65536 bytes, comes out.
    const struct {
        const char* name;
        std::string container;
        DecryptStatus status;
        std::size_t output;
    } cases[] = {
        {"its own container", container, statusOk, payload.size()},
        {"its own, damaged in the second chunk", withByteFlipped(container, body + stored + 7),
         statusDamaged, chunk},
        {"its own header, damaged", withByteFlipped(container, 40), statusMismatch, 0},
        {"another salt", sealed(payload), statusMismatch, 0},
        {"another cost", sealed(payload, StrongFormat{1, 64, 1}), statusMismatch, 0},
        {"the original format", originalFormat(payload), statusMismatch, 0},
        {"too old",
         std::string("\x03"
                     "rest",
                     5),
         statusTooOld, 0},
    };
    for (const auto& c : cases) {
        const test::CountingDeriver counting;
        Collected sink;
        std::istringstream again(c.container);
        EXPECT_EQ(decryptStreamWithKey(again, sink, *kept), c.status) << c.name;
        EXPECT_EQ(sink.bytes.size(), c.output) << c.name;
        // A key that does not fit must be refused without falling back on a derivation, even
        // though the password is kept beside it.
        EXPECT_EQ(counting.derivations(), 0) << c.name;
    }

    // Only a version 6 container that opened gives its key.
    for (const auto& [name, other, with] :
         {std::tuple{"a wrong password", container, std::string("wrong")},
          std::tuple{"the original format", originalFormat("x"), password}}) {
        // Starts out holding a key, so the null check below shows that the call clears what was
        // there. A caller can't go on with an old key after a reading that gave none.
        OwnedKey none = keyFor(password);
        Collected sink;
        std::istringstream from(other);
        (void)decryptStreamKeepingKey(from, sink, with, none);
        EXPECT_EQ(none, nullptr) << name;
    }
}
} // namespace
} // namespace veilnote
