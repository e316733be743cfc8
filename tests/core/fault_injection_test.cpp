// Makes single OpenSSL calls fail to check that every failure of the engine raises its message,
// releases the cipher context and reaches the buffer interface only as NULL or statusError.
//
// The OpenSSL functions are interposed by defining them in this executable; calls that do not
// come from this executable (libcrypto calling itself) pass straight through and are not counted.
#include "engine_calls.h"
#include "raw_container.h"
#include "veilnote/core/secret_buffer.h"
#include "veilnote/core/secret_stream.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

namespace {

// Each wrapper below asks injectFault whether this is the planned call, and then either returns
// its function's failure value or forwards to the real function found through dlsym. The plan is
// one shared object: the fixture fills it after building its container and clears it afterwards,
// and the tests run the engine in between. The wrappers that create and free cipher contexts also
// keep a live count, which the tests set to zero beforehand and expect back at zero, whatever way
// the engine left the call.
struct FaultPlan {
    std::string function;
    // Zero never matches, because calls is raised before the comparison; 1 stands for the first
    // matching call.
    int failOnCall = 0;
    int calls = 0;
};
FaultPlan plan;
// Contexts created minus contexts freed. Unlike the fault count, it doesn't ask who called. It is
// signed, so freeing one context too many shows up as a negative number.
int liveCipherContexts = 0;

// Compares the load address of the object holding the return address with that of the object
// holding this function. An address dladdr can't place counts as foreign.
bool calledFromHere(const void* returnAddress) {
    static const void* ownBase = [] {
        Dl_info info{};
        dladdr(reinterpret_cast<const void*>(&calledFromHere), &info);
        return info.dli_fbase;
    }();
    Dl_info info{};
    return dladdr(returnAddress, &info) != 0 && info.dli_fbase == ownBase;
}

// Name and caller are checked before the count goes up, so libcrypto's own calls don't shift the
// numbering. With RAND_bytes and call 2 planned, the first call raises calls to 1 and passes, the
// second raises it to 2 and fails, and a third would pass again.
bool injectFault(const char* function, const void* returnAddress) {
    if (plan.function != function || !calledFromHere(returnAddress)) {
        return false;
    }
    return ++plan.calls == plan.failOnCall;
}

// RTLD_NEXT searches the objects after this one in load order, so a wrapper gets OpenSSL's
// definition. A plain lookup could find the wrapper itself and recurse without end.
template <class Fn> Fn next(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

} // namespace

// A macro because the return address has to be taken in the wrapper's own frame. Taken inside a
// helper function, it would point into the wrapper, and calls from libcrypto would look like the
// engine's.
#define VEILNOTE_FAULT(name) injectFault(name, __builtin_return_address(0))

extern "C" {

// C linkage and OpenSSL's exact name are what let this definition take the library's place at link
// time. The static pointer keeps the dlsym lookup to the first call; the wrappers below follow the
// same pattern.
int RAND_bytes(unsigned char* buf, int num) {
    static auto real = next<int (*)(unsigned char*, int)>("RAND_bytes");
    return VEILNOTE_FAULT("RAND_bytes") ? 0 : real(buf, num);
}

int PKCS5_PBKDF2_HMAC_SHA1(const char* pass, int passlen, const unsigned char* salt, int saltlen,
                           int iter, int keylen, unsigned char* out) {
    static auto real = next<decltype(&PKCS5_PBKDF2_HMAC_SHA1)>("PKCS5_PBKDF2_HMAC_SHA1");
    return VEILNOTE_FAULT("PKCS5_PBKDF2_HMAC_SHA1")
               ? 0
               : real(pass, passlen, salt, saltlen, iter, keylen, out);
}

EVP_CIPHER_CTX* EVP_CIPHER_CTX_new() {
    static auto real = next<decltype(&EVP_CIPHER_CTX_new)>("EVP_CIPHER_CTX_new");
    // Decided before the real call, so an injected failure creates no context and leaves the live
    // count alone.
    if (VEILNOTE_FAULT("EVP_CIPHER_CTX_new")) {
        return nullptr;
    }
    EVP_CIPHER_CTX* ctx = real();
    liveCipherContexts += ctx != nullptr ? 1 : 0;
    return ctx;
}

void EVP_CIPHER_CTX_free(EVP_CIPHER_CTX* ctx) {
    static auto real = next<decltype(&EVP_CIPHER_CTX_free)>("EVP_CIPHER_CTX_free");
    // OpenSSL accepts a null context here, and since none was counted for it, none is taken off.
    // The function returns nothing, so there is no failure to inject.
    liveCipherContexts -= ctx != nullptr ? 1 : 0;
    real(ctx);
}

int EVP_EncryptInit_ex(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, ENGINE* impl,
                       const unsigned char* key, const unsigned char* iv) {
    static auto real = next<decltype(&EVP_EncryptInit_ex)>("EVP_EncryptInit_ex");
    return VEILNOTE_FAULT("EVP_EncryptInit_ex") ? 0 : real(ctx, cipher, impl, key, iv);
}

int EVP_DecryptInit_ex(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, ENGINE* impl,
                       const unsigned char* key, const unsigned char* iv) {
    static auto real = next<decltype(&EVP_DecryptInit_ex)>("EVP_DecryptInit_ex");
    return VEILNOTE_FAULT("EVP_DecryptInit_ex") ? 0 : real(ctx, cipher, impl, key, iv);
}

int EVP_EncryptUpdate(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl, const unsigned char* in,
                      int inl) {
    static auto real = next<decltype(&EVP_EncryptUpdate)>("EVP_EncryptUpdate");
    return VEILNOTE_FAULT("EVP_EncryptUpdate") ? 0 : real(ctx, out, outl, in, inl);
}

int EVP_EncryptFinal_ex(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl) {
    static auto real = next<decltype(&EVP_EncryptFinal_ex)>("EVP_EncryptFinal_ex");
    return VEILNOTE_FAULT("EVP_EncryptFinal_ex") ? 0 : real(ctx, out, outl);
}

int EVP_DecryptUpdate(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl, const unsigned char* in,
                      int inl) {
    static auto real = next<decltype(&EVP_DecryptUpdate)>("EVP_DecryptUpdate");
    return VEILNOTE_FAULT("EVP_DecryptUpdate") ? 0 : real(ctx, out, outl, in, inl);
}

EVP_MD_CTX* EVP_MD_CTX_new() {
    static auto real = next<decltype(&EVP_MD_CTX_new)>("EVP_MD_CTX_new");
    return VEILNOTE_FAULT("EVP_MD_CTX_new") ? nullptr : real();
}

int EVP_DigestInit_ex(EVP_MD_CTX* ctx, const EVP_MD* type, ENGINE* impl) {
    static auto real = next<decltype(&EVP_DigestInit_ex)>("EVP_DigestInit_ex");
    return VEILNOTE_FAULT("EVP_DigestInit_ex") ? 0 : real(ctx, type, impl);
}

int EVP_DigestUpdate(EVP_MD_CTX* ctx, const void* d, size_t cnt) {
    static auto real = next<decltype(&EVP_DigestUpdate)>("EVP_DigestUpdate");
    return VEILNOTE_FAULT("EVP_DigestUpdate") ? 0 : real(ctx, d, cnt);
}

int EVP_DigestFinal_ex(EVP_MD_CTX* ctx, unsigned char* md, unsigned int* s) {
    static auto real = next<decltype(&EVP_DigestFinal_ex)>("EVP_DigestFinal_ex");
    return VEILNOTE_FAULT("EVP_DigestFinal_ex") ? 0 : real(ctx, md, s);
}

} // extern "C"

namespace veilnote::test {
namespace {

enum class Operation { encrypt, decrypt };

// One row is one test: during the operation, the given call of the function fails, and the text of
// the exception must equal message.
struct Fault {
    Operation operation;
    const char* function;
    int call; // which call from the engine fails, counting from 1
    const char* message;
};

// A payload shorter than one piece: the cipher runs for bodyLength, count byte and filler,
// the payload, then the digest.
const Fault faults[] = {
    {Operation::encrypt, "RAND_bytes", 1, "random generator failed"},
    {Operation::encrypt, "RAND_bytes", 2, "random generator failed"},
    {Operation::encrypt, "PKCS5_PBKDF2_HMAC_SHA1", 1, "error setting up cipher parameters"},
    {Operation::encrypt, "EVP_CIPHER_CTX_new", 1, "error setting up cipher"},
    {Operation::encrypt, "EVP_EncryptInit_ex", 1, "error setting up cipher"},
    {Operation::encrypt, "EVP_MD_CTX_new", 1, "error initializing hash"},
    {Operation::encrypt, "EVP_DigestInit_ex", 1, "error initializing hash"},
    {Operation::encrypt, "EVP_EncryptUpdate", 1, "error encrypting"},
    {Operation::encrypt, "EVP_EncryptUpdate", 2, "error encrypting"},
    {Operation::encrypt, "EVP_EncryptUpdate", 3, "error encrypting"},
    {Operation::encrypt, "EVP_EncryptUpdate", 4, "error encrypting"},
    {Operation::encrypt, "EVP_DigestUpdate", 1, "error updating hash"},
    {Operation::encrypt, "EVP_DigestUpdate", 2, "error updating hash"},
    {Operation::encrypt, "EVP_DigestFinal_ex", 1, "error calculating hash"},
    {Operation::encrypt, "EVP_EncryptFinal_ex", 1, "error encrypting final block"},
    {Operation::decrypt, "PKCS5_PBKDF2_HMAC_SHA1", 1, "error setting up cipher parameters"},
    {Operation::decrypt, "EVP_CIPHER_CTX_new", 1, "error setting up cipher"},
    {Operation::decrypt, "EVP_DecryptInit_ex", 1, "error setting up cipher"},
    {Operation::decrypt, "EVP_MD_CTX_new", 1, "error initializing hash"},
    {Operation::decrypt, "EVP_DigestInit_ex", 1, "error initializing hash"},
    {Operation::decrypt, "EVP_DecryptUpdate", 1, "error decrypting"},
    {Operation::decrypt, "EVP_DigestUpdate", 1, "error updating hash"},
    {Operation::decrypt, "EVP_DigestFinal_ex", 1, "error calculating hash"},
};

// GoogleTest finds this by argument-dependent lookup; without it, a failing row would be printed
// as raw bytes.
void PrintTo(const Fault& f, std::ostream* os) {
    *os << f.function << " call " << f.call << " fails";
}

class InjectedFault : public ::testing::TestWithParam<Fault> {
protected:
    void SetUp() override {
        // Has to come before the plan is armed: this encryption makes the same OpenSSL calls, so
        // it would use up the count or fail itself.
        container_ = runEncrypt(payload_, "pw");
        plan = FaultPlan{GetParam().function, GetParam().call, 0};
        liveCipherContexts = 0;
    }
    // Disarms the plan, so the encryption in the next SetUp and the tests outside this fixture run
    // without faults.
    void TearDown() override { plan = FaultPlan{}; }

    const Bytes payload_ = bytesOf("a payload shorter than one piece");
    Bytes container_;
};

TEST_P(InjectedFault, RaisesItsMessageAndReleasesTheCipher) {
    // Stays empty if nothing is thrown, and then the comparison with the message fails.
    std::string raised;
    try {
        if (GetParam().operation == Operation::encrypt) {
            std::istringstream in(std::string(payload_.begin(), payload_.end()));
            std::ostringstream out;
            encryptStream(in, payload_.size(), out, "pw");
        } else {
            std::istringstream in(std::string(container_.begin(), container_.end()));
            std::string out;
            decryptStream(in, out, "pw");
        }
    } catch (const std::runtime_error& e) {
        raised = e.what();
    }
    EXPECT_EQ(raised, GetParam().message);
    // Equality also means that after the failure the engine didn't call the same function again.
    EXPECT_EQ(plan.calls, GetParam().call) << "the engine made fewer calls than expected";
    EXPECT_EQ(liveCipherContexts, 0);
}

TEST_P(InjectedFault, ReachesTheBufferInterfaceOnlyAsFailure) {
    // An arbitrary value that the call must leave as it is; a stored length, even 0, would show.
    std::size_t length = 12345;
    if (GetParam().operation == Operation::encrypt) {
        EXPECT_EQ(encryptToBuffer(payload_.data(), payload_.size(), "pw", &length), nullptr);
        EXPECT_EQ(length, 12345u) << "no length is stored before the container is complete";
    } else {
        // Starts as a different status, so the check proves that statusError was stored and not
        // merely left over.
        std::int32_t status = statusMismatch;
        EXPECT_EQ(decryptFromBuffer(container_.data(), container_.size(), "pw", &status, &length),
                  nullptr);
        EXPECT_EQ(status, statusError);
        EXPECT_EQ(length, 12345u);
    }
    EXPECT_EQ(liveCipherContexts, 0);
}

INSTANTIATE_TEST_SUITE_P(
    OpenSslCalls, InjectedFault, ::testing::ValuesIn(faults), [](const auto& p) {
        // Parameterised names must be unique and made of letters, digits and underscores;
        // operation, function and call number give names such as EncryptRAND_bytes2.
        return std::string(p.param.operation == Operation::encrypt ? "Encrypt" : "Decrypt") +
               p.param.function + std::to_string(p.param.call);
    });

TEST(CipherContext, IsReleasedOnEveryOutcome) {
    const Bytes good = runEncrypt(bytesOf("text"), "pw");
    auto inner = innerFor(randomBytes(20000, 1), 1);
    // The declared body ends after 10 bytes although about 20000 follow, so the reader can give up
    // with much of the input unread.
    inner.bodyLength = 10;
    const Bytes earlyReturn = seal(5, inner.serialize(), "pw", true);
    for (const auto& [container, password] :
         {std::pair{good, "pw"}, std::pair{good, "wrong"}, std::pair{earlyReturn, "pw"}}) {
        // Reset for each container, so a leak is charged to the outcome that caused it: success,
        // wrong password or early return.
        liveCipherContexts = 0;
        runDecrypt(container, password);
        EXPECT_EQ(liveCipherContexts, 0);
    }
}

} // namespace
} // namespace veilnote::test
