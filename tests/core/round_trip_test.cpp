// Payloads go in and come back out unchanged; containers made by other tools open.
#include "engine_calls.h"
#include "raw_container.h"

#include <gtest/gtest.h>

namespace veilnote::test {
namespace {

class RoundTrip : public ::testing::TestWithParam<std::size_t> {};

TEST_P(RoundTrip, PayloadComesBackUnchanged) {
    const Bytes payload = randomBytes(GetParam(), static_cast<std::uint32_t>(GetParam()));
    const Bytes container = runEncrypt(payload, "pässwörd");
    const DecryptOutcome out = runDecrypt(container, "pässwörd");
    ASSERT_EQ(out.result, 0) << out;
    EXPECT_EQ(Bytes(out.output.begin(), out.output.end()), payload);
}

// Around the piece size, the cipher block and a few MiB.
INSTANTIATE_TEST_SUITE_P(PayloadSizes, RoundTrip,
                         ::testing::Values(0, 1, 15, 16, 17, 4064, 4079, 4080, 4095, 4096, 4097,
                                           8191, 8192, 8193, 3 * 1024 * 1024 + 5));

TEST(RoundTripOutput, PayloadIsAppendedToWhatTheOutputHolds) {
    const Bytes container = runEncrypt(bytesOf("payload"), "pw");
    const DecryptOutcome out = runDecrypt(container, "pw", "abc");
    ASSERT_EQ(out.result, 0) << out;
    EXPECT_EQ(out.output, "abcpayload");
}

TEST(RoundTripOutput, EmptyPasswordIsAPassword) {
    const Bytes container = runEncrypt(bytesOf("x"), "");
    EXPECT_EQ(runDecrypt(container, "").result, 0);
    EXPECT_NE(runDecrypt(container, " ").result, 0);
}

// Made outside this code base: key and IV from Python's PBKDF2, the inner plaintext by hand,
// encrypted with the openssl command line. Freezes the file format.
struct FrozenContainer {
    const char* name;
    const char* hex;
};

constexpr const char* frozenPayload = "Veilnote \xe2\x80\x93 geheime Notiz\n";

void PrintTo(const FrozenContainer& c, std::ostream* os) {
    *os << c.name;
}

class Frozen : public ::testing::TestWithParam<FrozenContainer> {};

TEST_P(Frozen, OpensWithTheRightPasswordOnly) {
    const Bytes container = fromHex(GetParam().hex);
    const DecryptOutcome out = runDecrypt(container, "correct horse");
    ASSERT_EQ(out.result, 0) << out;
    EXPECT_EQ(out.output, frozenPayload);
    EXPECT_NE(runDecrypt(container, "correct horsf").result, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, Frozen,
    ::testing::Values(
        FrozenContainer{"version5",
                        "0500101112131415161718191a1b1c1d1e1fa3bbff7abc9f0d5809e2ff018bf5307da328"
                        "e251b3b7bed61fb57951253bb05fe5d717b102ef5409c024950233a80204a00175b2f85b"
                        "c148440ca4f83141294db50121bf9bdd753459bfaa9df8b6951a"},
        // No block padding; nine bytes after the digest fill the last block.
        FrozenContainer{"version4",
                        "0400101112131415161718191a1b1c1d1e1fa3bbff7abc9f0d5809e2ff018bf5307da328"
                        "e251b3b7bed61fb57951253bb05fe5d717b102ef5409c024950233a80204a00175b2f85b"
                        "c148440ca4f83141294d4fb697eeaec0ddcea0a2ee1ea25c70ab"}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace veilnote::test
