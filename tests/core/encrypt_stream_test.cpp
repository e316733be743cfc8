// What the writer puts on disk: checked by opening its containers with plain OpenSSL.
#include "engine_calls.h"
#include "raw_container.h"
#include "veilnote/core/secret_stream.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <sstream>

namespace veilnote::test {
namespace {

// Encrypts payloads through the engine, then measures the raw container and the inner plaintext
// that openPadded gets out of it, so the layout is pinned by offsets and sizes instead of by the
// engine's own reader. One parameterised test checks the layout for a row of payload sizes, two
// tests look for random filler and salt, and the last two expect encryptStream to throw a
// ContainerError with a given fault and text. The helper here reads the little-endian length in
// the first eight inner bytes.
std::int64_t lengthField(const Bytes& inner) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) {
        // Widening before the shift matters: from i = 4 on, the shift would exceed a 32-bit int.
        // Bytes 05 01 followed by zeros give 5 + 256 = 261.
        v |= static_cast<std::uint64_t>(inner[static_cast<std::size_t>(i)]) << (8 * i);
    }
    return static_cast<std::int64_t>(v);
}

class WriterLayout : public ::testing::TestWithParam<std::size_t> {};

TEST_P(WriterLayout, ContainerFollowsTheByteLayout) {
    const Bytes payload = randomBytes(GetParam(), 7);
    const Bytes container = runEncrypt(payload, "pw");

    // Smallest case: 18 bytes of version and salt, then 41 fixed inner bytes padded to 48. It also
    // guards the indexing below.
    ASSERT_GE(container.size(), 66u);
    EXPECT_EQ(container[0], 0x05);
    EXPECT_EQ(container[1], 0x00);
    EXPECT_EQ((container.size() - 18) % 16, 0u);

    const auto inner = openPadded(container, "pw");
    ASSERT_TRUE(inner.has_value()) << "padding must be PKCS #7 under the derived key and IV";
    const std::size_t fillerCount = (*inner)[8];
    EXPECT_LE(fillerCount, 31u);
    // The length counts the count byte, filler and payload, but neither itself nor the digest.
    EXPECT_EQ(lengthField(*inner), static_cast<std::int64_t>(1 + fillerCount + payload.size()));
    ASSERT_EQ(inner->size(), 8 + 1 + fillerCount + payload.size() + 32);

    const Bytes body(inner->begin() + 8, inner->end() - 32);
    EXPECT_EQ(Bytes(inner->end() - 32, inner->end()), sha256(body));
    EXPECT_EQ(Bytes(body.begin() + 1 + static_cast<std::ptrdiff_t>(fillerCount), body.end()),
              payload);
    // PKCS #7 adds at least one byte, hence the + 1: with payload 15 and filler 8, 64 inner bytes
    // become 80 and the container 98.
    EXPECT_EQ(container.size(), 18 + 16 * ((41 + fillerCount + payload.size()) / 16 + 1));
}

INSTANTIATE_TEST_SUITE_P(PayloadSizes, WriterLayout,
                         ::testing::Values(0, 1, 15, 16, 4095, 4096, 4097, 10000));

TEST(Writer, EmptyPayloadGivesOneOfThreeSizesMatchingItsFiller) {
    std::set<std::size_t> seen;
    for (int i = 0; i < 64; ++i) {
        const Bytes container = runEncrypt({}, "");
        const auto inner = openPadded(container, "");
        ASSERT_TRUE(inner.has_value());
        const unsigned f = (*inner)[8];
        // 41 + f is padded to the next block: f = 6 gives 47, so 48; f = 7 gives 48, so 64; f = 23
        // gives 64, so 80.
        const std::size_t expected = f <= 6 ? 66 : f <= 22 ? 82 : 98;
        EXPECT_EQ(container.size(), expected) << "filler count " << f;
        seen.insert(container.size());
    }
    EXPECT_GE(seen.size(), 2u) << "the filler count is drawn at random";
}

TEST(Writer, EveryContainerHasItsOwnSalt) {
    const Bytes payload = bytesOf("same text");
    const Bytes a = runEncrypt(payload, "pw");
    const Bytes b = runEncrypt(payload, "pw");
    EXPECT_NE(Bytes(a.begin() + 2, a.begin() + 18), Bytes(b.begin() + 2, b.begin() + 18));
}

TEST(Writer, DeclaredLengthMustMatchTheInput) {
    const std::string plain(100, 'x');
    // The three huge values can overflow the signed length field or wrap once count byte and
    // filler are added.
    for (const std::uint64_t declared :
         {std::uint64_t{99}, std::uint64_t{101}, std::uint64_t{0},
          static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()),
          std::numeric_limits<std::uint64_t>::max() - 1,
          std::numeric_limits<std::uint64_t>::max()}) {
        std::istringstream in(plain);
        std::ostringstream out;
        try {
            encryptStream(in, declared, out, "pw");
            ADD_FAILURE() << "declared " << declared << " for 100 bytes was accepted";
        } catch (const ContainerError& e) {
            EXPECT_EQ(e.fault(), ContainerFault::wrongLength);
            EXPECT_STREQ(e.what(), "stream length parameter has wrong value") << declared;
        }
    }
}

TEST(Writer, RefusedOutputIsAnErrorNotATruncatedContainer) {
    std::istringstream in(std::string(5000, 'x'));
    std::ostringstream out;
    // Set before the call, so the output takes no byte while the input matches its declared
    // length.
    out.setstate(std::ios::badbit);
    try {
        encryptStream(in, 5000, out, "pw");
        ADD_FAILURE() << "a stream that takes no bytes produced a container";
    } catch (const ContainerError& e) {
        EXPECT_EQ(e.fault(), ContainerFault::writeFailed);
        EXPECT_STREQ(e.what(), "error writing output");
    }
}

} // namespace
} // namespace veilnote::test
