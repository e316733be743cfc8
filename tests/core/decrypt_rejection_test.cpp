// How the reader treats containers it must reject, and the version 4 containers it must still read.
#include "engine_calls.h"
#include "raw_container.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace veilnote::test {
namespace {

constexpr std::string_view password = "pw";

struct Expected {
    std::int32_t result; // -1: an error with this message
    const char* error;
};
// The codes used in this table: 1 for contents that do not check out, 2 for a version below 4, 3
// for one above 5. A container that opens gives 0.
constexpr Expected result(std::int32_t r) {
    return {r, ""};
}
constexpr Expected error(const char* message) {
    return {-1, message};
}

// For an error the message alone is compared, otherwise the result code alone, so the unused half
// of Expected is never looked at.
void expectOutcome(const DecryptOutcome& out, Expected want) {
    if (want.result < 0) {
        EXPECT_EQ(out.error, want.error) << out;
    } else {
        EXPECT_EQ(out.result, want.result) << out;
    }
}

// The extra bytes go after the digest. The inner plaintext is taken by value, so the caller's copy
// keeps its own.
Bytes withExtra(InnerPlaintext inner, std::size_t extra) {
    inner.extra.assign(extra, 0xEE);
    return inner.serialize();
}

// Adds nothing when the size is already a multiple of 16, unlike block padding, which then adds a
// whole block. 56 bytes become 64, and 64 stay 64.
Bytes padToBlocks(Bytes inner) {
    while (inner.size() % 16 != 0) {
        inner.push_back(0xEE);
    }
    return inner;
}

// `head` followed by `fill` up to `size` bytes. Built by filling first and writing the head
// over it: a list that is then resized makes GCC 12 at -O3 warn about bounds it cannot see.
Bytes startingWith(std::initializer_list<unsigned char> head, std::size_t size,
                   unsigned char fill) {
    // The larger of the two sizes is used, so a head longer than size is kept whole and the writes
    // below stay in bounds.
    Bytes out(std::max(size, head.size()), fill);
    std::size_t i = 0;
    for (const unsigned char byte : head) {
        out[i++] = byte;
    }
    return out;
}

// Version, reserved byte and salt with no ciphertext after them: 16 salt bytes make the 18 bytes
// of a complete header.
Bytes header(std::uint8_t version, std::size_t saltBytes) {
    return startingWith({version, 0x00}, 2 + saltBytes, 0x42);
}

// The container is a function, so it is built when its test runs and not while the table is set
// up.
struct Case {
    const char* name;
    std::function<Bytes()> container;
    Expected expected;
};

// 12 bytes. With n filler bytes the inner plaintext is 8 + 1 + n + 12 + 32 = 53 + n bytes, the
// basis for the sizes in the cases below.
const Bytes shortPayload = bytesOf("hello, world");

const Case cases[] = {
    {"EmptyInput", [] { return Bytes{}; }, error("unexpected end of input")},
    {"VersionByteOnly", [] { return Bytes{0x05}; }, error("unexpected end of input")},
    {"Version3Alone", [] { return Bytes{0x03}; }, result(2)},
    {"Version3WithData", [] { return header(0x03, 16); }, result(2)},
    {"Version0",
     [] {
         return Bytes{0x00, 0x00};
     },
     result(2)},
    {"Version6Alone", [] { return Bytes{0x06}; }, result(3)},
    {"Version6WithData", [] { return header(0x06, 40); }, result(3)},
    {"Version255",
     [] {
         return Bytes{0xFF, 0x00};
     },
     result(3)},
    {"Version5NoCiphertext", [] { return header(0x05, 16); },
     error("error decrypting final block")},
    {"Version4NoCiphertext", [] { return header(0x04, 16); }, result(1)},
    {"Version5PartialBlock",
     [] {
         Bytes c = seal(5, innerFor(shortPayload, 3).serialize(), password, true);
         // 56 inner bytes are padded to 64; without the last one the final block has 15 bytes and
         // cannot be decrypted.
         c.pop_back();
         return c;
     },
     error("error decrypting final block")},
    {"Version4PartialBlock",
     [] {
         // Sealing without padding needs whole blocks, hence the fill from 56 to 64 bytes. Cutting
         // 5 leaves a last block of 11, which is an error even though version 4 has no padding to
         // check.
         Bytes c = seal(4, padToBlocks(innerFor(shortPayload, 3).serialize()), password, false);
         c.resize(c.size() - 5);
         return c;
     },
     error("error decrypting final block")},
    {"WrongDigest",
     [] {
         auto inner = innerFor(shortPayload, 2);
         // The last of the 32 digest bytes, so a comparison that stops early would miss the
         // change.
         inner.digest[31] ^= 1;
         return seal(5, inner.serialize(), password, true);
     },
     result(1)},
    {"TrailerShorterThanDigest",
     [] {
         auto inner = innerFor(shortPayload, 2);
         // With 31 bytes left for the digest the answer is a mismatch, not an unexpected end of
         // input.
         inner.digest.pop_back();
         return seal(5, inner.serialize(), password, true);
     },
     result(1)},
    {"Version5ExtraByteAfterDigest",
     [] { return seal(5, withExtra(innerFor(shortPayload, 2), 1), password, true); }, result(1)},
    {"Version5FifteenExtraBytes",
     [] { return seal(5, withExtra(innerFor(shortPayload, 2), 15), password, true); }, result(1)},
    {"BodyLengthSmallerThanBody",
     [] {
         auto inner = innerFor(shortPayload, 2);
         // The last four text bytes now count as trailer, which becomes 36 bytes long instead of
         // 32.
         inner.bodyLength -= 4;
         return seal(5, inner.serialize(), password, true);
     },
     result(1)},
    {"BodyLengthLargerThanData",
     [] {
         auto inner = innerFor(shortPayload, 2);
         // The data runs out before the stated body is complete. A length that is too large is a
         // mismatch, while a negative one is an error.
         inner.bodyLength += 100;
         return seal(5, inner.serialize(), password, true);
     },
     result(1)},
    {"BodyLengthLargest",
     [] {
         auto inner = innerFor(shortPayload, 2);
         // Adding anything positive to this length would overflow a signed 64-bit integer, so the
         // reader has to get to a mismatch without relying on such a sum.
         inner.bodyLength = std::numeric_limits<std::int64_t>::max();
         return seal(5, inner.serialize(), password, true);
     },
     result(1)},
    {"BodyLengthNegative",
     [] {
         auto inner = innerFor(shortPayload, 2);
         inner.bodyLength = -1;
         return seal(5, inner.serialize(), password, true);
     },
     error("invalid header data")},
    {"BodyLengthSmallestNegative",
     [] {
         auto inner = innerFor(shortPayload, 2);
         // This value has no positive counterpart in 64 bits, so negating it would overflow; it
         // must be refused just like -1.
         inner.bodyLength = std::numeric_limits<std::int64_t>::min();
         return seal(5, inner.serialize(), password, true);
     },
     error("invalid header data")},
    {"BodyLengthZero",
     [] {
         auto inner = innerFor({}, 0);
         // A body of zero bytes has no room even for the byte that gives the filler's length.
         inner.bodyLength = 0;
         return seal(5, inner.serialize(), password, true);
     },
     result(1)},
    {"FillerReachesPastBody",
     [] {
         auto inner = innerFor(shortPayload, 5);
         // Five filler bytes cannot fit into a body of three.
         inner.bodyLength = 3;
         return seal(5, inner.serialize(), password, true);
     },
     result(1)},
    {"FirstPieceShorterThanLengthField",
     [] {
         // Padding fills these 5 bytes up to one block, so decryption succeeds but yields fewer
         // than the 8 bytes of the length field.
         return seal(5, Bytes{1, 2, 3, 4, 5}, password, true);
     },
     result(1)},
    {"FirstPieceEndsAfterLengthField",
     [] {
         // Exactly the length field, saying 1, with no byte of the body behind it.
         return seal(5, Bytes{1, 0, 0, 0, 0, 0, 0, 0}, password, true);
     },
     result(1)},
    {"FillerReachesPastFirstPiece",
     [] {
         // The length field says 200 and the filler byte 250, but only 31 bytes follow: the filler
         // would pass the end of the data and of the body.
         return seal(5, startingWith({200, 0, 0, 0, 0, 0, 0, 0, 250}, 40, 0x11), password, true);
     },
     result(1)},
    {"Version4SingleBlockWithoutDigest",
     [] {
         // One block holds the length 1, a filler byte of 0 and 7 more bytes, too few for a digest
         // of 32.
         return seal(4, startingWith({1, 0, 0, 0, 0, 0, 0, 0, 0}, 16, 0x11), password, false);
     },
     result(1)},
};

// GoogleTest finds this by argument lookup when it reports a parameter; without it the raw bytes
// of the struct would be printed.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class Rejection : public ::testing::TestWithParam<Case> {};

TEST_P(Rejection, GivesTheExpectedOutcome) {
    expectOutcome(runDecrypt(GetParam().container(), password), GetParam().expected);
}

// The row names become test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Containers, Rejection, ::testing::ValuesIn(cases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(VersionCheck, ReadsNothingPastTheHeader) {
    for (const int version : {0x00, 0x02, 0x03, 0x06, 0x07, 0xFF}) {
        const DecryptOutcome out =
            runDecrypt(header(static_cast<std::uint8_t>(version), 16), password);
        EXPECT_EQ(out.result, version < 4 ? 2 : 3);
        // The 16 salt bytes are there to be read, so staying at 2 shows that the version is judged
        // before the salt is fetched.
        EXPECT_LE(out.bytesRead, 2u) << version;
    }
}

TEST(Truncation, EveryCutBeforeTheSaltEndsIsAnUnexpectedEnd) {
    const Bytes container = runEncrypt(shortPayload, password);
    for (const unsigned char version : {std::uint8_t{0x04}, std::uint8_t{0x05}}) {
        // The salt ends at byte 18, so the cuts leave from 1 to 17 bytes. A cut at exactly 18
        // leaves a full header and is another case, the one without ciphertext.
        for (std::size_t cut = 1; cut < 18; ++cut) {
            Bytes part(container.begin(), container.begin() + static_cast<std::ptrdiff_t>(cut));
            part[0] = version;
            EXPECT_EQ(runDecrypt(part, password).error, "unexpected end of input")
                << "version " << int{version} << ", " << cut << " bytes";
        }
    }
}

TEST(Tampering, NoSingleByteChangeOfSaltOrCiphertextIsAccepted) {
    const Bytes original = runEncrypt(shortPayload, password);
    // Starts after the version and the reserved byte. A changed salt gives another key, a changed
    // ciphertext byte garbles its block; the masks flip the lowest bit, the highest bit and all
    // eight.
    for (std::size_t at = 2; at < original.size(); ++at) {
        for (const int mask : {0x01, 0x80, 0xFF}) {
            Bytes changed = original;
            changed[at] = static_cast<unsigned char>(changed[at] ^ mask);
            const DecryptOutcome out = runDecrypt(changed, password);
            EXPECT_NE(out.result, 0) << "byte " << at << " mask " << mask;
            if (out.result < 0) {
                EXPECT_TRUE(out.error == "invalid header data" ||
                            out.error == "error decrypting final block")
                    << out;
            }
        }
    }
}

TEST(Tampering, ReservedByteIsIgnored) {
    Bytes container = runEncrypt(shortPayload, password);
    container[1] = 0xFF;
    EXPECT_EQ(runDecrypt(container, password).result, 0);
}

TEST(WrongPassword, IsNeverAccepted) {
    for (int i = 0; i < 40; ++i) {
        const Bytes container =
            runEncrypt(randomBytes(static_cast<std::size_t>(i) * 37, 1), "right");
        const DecryptOutcome out = runDecrypt(container, "wrong");
        // Garbage usually fails at the padding. If that passes by chance, the stated length may
        // turn out negative, which is the other error, or the contents fail to check out, which is
        // result 1.
        if (out.result < 0) {
            EXPECT_TRUE(out.error == "invalid header data" ||
                        out.error == "error decrypting final block")
                << out;
        } else {
            EXPECT_EQ(out.result, 1);
        }
    }
}

TEST(EarlyReturn, TooManyBytesAfterTheBodyStopTheReadBeforeTheEnd) {
    auto inner = innerFor(randomBytes(20000, 3), 4);
    // Nearly 19,900 bytes of the body now count as trailer, where version 5 allows 32. The reader
    // can give up as soon as it sees too many, and the byte count shows that it does not read on
    // to the end.
    inner.bodyLength = 100;
    const Bytes container = seal(5, inner.serialize(), password, true);
    const DecryptOutcome out = runDecrypt(container, password);
    EXPECT_EQ(out.result, 1);
    EXPECT_LT(out.bytesRead, container.size());
}

// Version 4: no block padding, and any bytes after the digest are ignored.
class Version4 : public ::testing::TestWithParam<std::size_t> {};

TEST_P(Version4, ReadsWithTrailingBytesThatVersion5Rejects) {
    const Bytes payload = randomBytes(GetParam(), 11);
    const Bytes inner = padToBlocks(innerFor(payload, 9).serialize());
    const DecryptOutcome v4 = runDecrypt(seal(4, inner, password, false), password);
    ASSERT_EQ(v4.result, 0) << v4;
    EXPECT_EQ(Bytes(v4.output.begin(), v4.output.end()), payload);

    // Compares with the size before filling up, where 10 stands for the filler's length byte and
    // its 9 bytes. A text of 13 bytes makes 63, gets one byte more and is refused as version 5; 14
    // makes 64 and opens as both.
    const bool hasExtra = inner.size() != 8 + 10 + payload.size() + 32;
    EXPECT_EQ(runDecrypt(seal(5, inner, password, true), password).result, hasExtra ? 1 : 0);
}

// 8 + 10 + 32 = 50 bytes of overhead: size 14 needs no extra bytes, the others 1 to 15.
INSTANTIATE_TEST_SUITE_P(PayloadSizes, Version4, ::testing::Values(0, 1, 13, 14, 15, 4096, 10001));

TEST(Version4Trailer, ManyBytesAfterTheDigestAreIgnored) {
    auto inner = innerFor(shortPayload, 0);
    // Far more than the 15 bytes that filling a block can add: 53 + 9000 = 9053 bytes, filled up
    // to 9056.
    inner.extra.assign(9000, 0x5A);
    const Bytes padded = padToBlocks(inner.serialize());
    const DecryptOutcome out = runDecrypt(seal(4, padded, password, false), password);
    ASSERT_EQ(out.result, 0) << out;
    EXPECT_EQ(out.output, "hello, world");
}

TEST(Version5Header, ReadAsVersion4TheContainerStillOpens) {
    // Block padding is just more bytes after the digest to a version 4 reader.
    Bytes container = runEncrypt(shortPayload, password);
    // Opening after this change also shows that the version byte takes no part in deriving the key
    // or in the digest.
    container[0] = 0x04;
    const DecryptOutcome out = runDecrypt(container, password);
    EXPECT_EQ(out.result, 0) << out;
    EXPECT_EQ(out.output, "hello, world");
}

} // namespace
} // namespace veilnote::test
