// The C entry points: ownership, statuses and argument checks.
#include "raw_container.h"
#include "veilnote/core/secret_buffer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace veilnote::test {
namespace {

// Blocks returned by the C entry points belong to the caller and are released with free, so delete
// would be wrong for them. unique_ptr does not call this for a null result.
struct FreeBlock {
    void operator()(unsigned char* p) const noexcept { std::free(p); }
};
using Block = std::unique_ptr<unsigned char, FreeBlock>;

// Put into the output arguments before a call, so that any write to them shows up as a changed
// value.
constexpr std::size_t untouched = 0xDEADBEEF;
constexpr std::int32_t untouchedStatus = 77;

// The data pointer of an empty vector may be null, and the entry point refuses null even with a
// length of zero. An empty text therefore passes the address of a dummy byte with length 0.
Bytes encrypt(const Bytes& plain, const char* password) {
    const unsigned char empty = 0;
    std::size_t length = 0;
    Block block(
        encryptToBuffer(plain.empty() ? &empty : plain.data(), plain.size(), password, &length));
    if (!block) {
        // The ASSERT macros need a function returning void, so the failure is recorded by hand and
        // the caller carries on with an empty container.
        ADD_FAILURE() << "encryptToBuffer failed";
        return {};
    }
    return Bytes(block.get(), block.get() + length);
}

// The status starts as a mismatch, so a call that forgets to write it cannot pass for a success.
// The length starts at 0, which the rejection test uses to see that it was not written.
struct Decrypted {
    std::int32_t status = statusMismatch;
    std::size_t length = 0;
    Block block;
};

Decrypted decrypt(const Bytes& container, const char* password) {
    const unsigned char empty = 0;
    Decrypted d;
    d.block.reset(decryptFromBuffer(container.empty() ? &empty : container.data(), container.size(),
                                    password, &d.status, &d.length));
    return d;
}

TEST(BufferInterface, EmptyPlaintextRoundTripsAsAValidBlock) {
    const Bytes container = encrypt({}, "pw");
    // The header takes 2 bytes and the salt 16. The inner data of an empty text is 8 + 1 + 32 = 41
    // bytes plus the filler, and block padding adds 1 to 16: filler up to 6 gives 18 + 48 = 66, 7
    // to 22 gives 82, and 23 to 38 gives 98.
    EXPECT_TRUE(container.size() == 66 || container.size() == 82 || container.size() == 98)
        << container.size();
    Decrypted d = decrypt(container, "pw");
    EXPECT_EQ(d.status, statusOk);
    EXPECT_EQ(d.length, 0u);
    // A null block means failure, so an empty text must still come back as a block that is not
    // null, with length 0.
    EXPECT_NE(d.block, nullptr);
}

TEST(BufferInterface, PlaintextRoundTrips) {
    // The larger size takes the huge-page path of the result blocks.
    for (const std::size_t size : {std::size_t{100000}, std::size_t{9} << 20}) {
        const Bytes plain = randomBytes(size, 5);
        Decrypted d = decrypt(encrypt(plain, "pw"), "pw");
        ASSERT_EQ(d.status, statusOk);
        ASSERT_NE(d.block, nullptr);
        EXPECT_EQ(Bytes(d.block.get(), d.block.get() + d.length), plain);
    }
}

TEST(BufferInterface, PasswordEndsAtItsFirstZeroByte) {
    // Both entry points take the password as a C string and see "ab" here. The last check rules
    // out a reader that skips the zero byte and joins the two halves.
    const char withZero[] = "ab\0cd";
    const Bytes container = encrypt(bytesOf("text"), withZero);
    EXPECT_EQ(decrypt(container, "ab").status, statusOk);
    EXPECT_EQ(decrypt(container, "ab\0xy").status, statusOk);
    EXPECT_NE(decrypt(container, "abcd").status, statusOk);
}

TEST(BufferInterface, StatusForEachKindOfRejection) {
    const Bytes good = encrypt(bytesOf("text"), "pw");
    // Ten bytes are the 2 of the header and 8 of the 16 salt bytes.
    Bytes cutInSalt(good.begin(), good.begin() + 10);
    // The digest is changed before sealing, so the container decrypts with proper padding and
    // lengths and fails at nothing but the digest comparison.
    Bytes wrongDigest = seal(
        5,
        [] {
            auto inner = innerFor(bytesOf("text"), 1);
            inner.digest[0] ^= 1;
            return inner.serialize();
        }(),
        "pw", true);

    const struct {
        const char* name;
        Bytes container;
        std::int32_t status;
    } cases[] = {
        {"version 3", {0x03}, statusTooOld},
        {"version 3 with data", {0x03, 0, 1, 2, 3}, statusTooOld},
        {"version 6", {0x06}, statusTooNew},
        {"version 6 with data", {0x06, 0, 1, 2, 3}, statusTooNew},
        {"empty", {}, statusError},
        {"cut inside the salt", cutInSalt, statusError},
        {"digest differs", wrongDigest, statusMismatch},
    };
    for (const auto& c : cases) {
        Decrypted d = decrypt(c.container, "pw");
        EXPECT_EQ(d.status, c.status) << c.name;
        EXPECT_EQ(d.block, nullptr) << c.name;
        // Still the 0 that Decrypted started with.
        EXPECT_EQ(d.length, 0u) << c.name << ": the length is written only on success";
    }
}

TEST(BufferInterface, WrongPasswordNeverReturnsABlock) {
    for (int i = 0; i < 20; ++i) {
        Decrypted d = decrypt(encrypt(randomBytes(static_cast<std::size_t>(i) * 301, 9), "a"), "b");
        // Both statuses are right. A wrong key mostly breaks the padding of the last block, which
        // is an error, but about once in 256 the garbage looks like proper padding and the digest
        // check has to catch it. The sizes run from 0 to 5719 bytes.
        EXPECT_TRUE(d.status == statusError || d.status == statusMismatch) << d.status;
        EXPECT_EQ(d.block, nullptr);
    }
}

TEST(BufferInterface, NullArgumentsWriteNothing) {
    // Starts with the readable version 5 but ends inside the salt. Had a call gone on to read it,
    // the status would have become an error, so the untouched status shows that the arguments are
    // checked first.
    const unsigned char data[4] = {5, 0, 1, 2};
    std::size_t length = untouched;
    std::int32_t status = untouchedStatus;

    // Null is refused here even though the length is 0.
    EXPECT_EQ(encryptToBuffer(nullptr, 0, "pw", &length), nullptr);
    EXPECT_EQ(encryptToBuffer(data, 4, nullptr, &length), nullptr);
    EXPECT_EQ(encryptToBuffer(data, 4, "pw", nullptr), nullptr);
    EXPECT_EQ(length, untouched);

    EXPECT_EQ(decryptFromBuffer(nullptr, 0, "pw", &status, &length), nullptr);
    EXPECT_EQ(decryptFromBuffer(data, 4, nullptr, &status, &length), nullptr);
    EXPECT_EQ(decryptFromBuffer(data, 4, "pw", nullptr, &length), nullptr);
    EXPECT_EQ(decryptFromBuffer(data, 4, "pw", &status, nullptr), nullptr);
    EXPECT_EQ(length, untouched);
    EXPECT_EQ(status, untouchedStatus);
}

TEST(BufferInterface, InputIsNotChanged) {
    const Bytes plain = randomBytes(5000, 2);
    // The copies are what the inputs must still equal afterwards.
    const Bytes plainCopy = plain; // NOLINT(performance-unnecessary-copy-initialization)
    const Bytes container = encrypt(plain, "pw");
    const Bytes containerCopy = container; // NOLINT(performance-unnecessary-copy-initialization)
    // The result is dropped on purpose; its block is freed with the temporary. Both calls work
    // directly on the vectors' own memory, so decrypting in place would show in the comparison.
    decrypt(container, "pw");
    EXPECT_EQ(plain, plainCopy);
    EXPECT_EQ(container, containerCopy);
}

} // namespace
} // namespace veilnote::test
