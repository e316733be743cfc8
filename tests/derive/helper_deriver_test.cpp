// veilnote-derive and the editor's deriver that runs it: the key it makes is the one the core
// makes in process; it refuses a request that is not whole and well formed; a cancel ends it at
// once and reaps it (no process, no zombie, no descriptor left), with its memory; and without a
// program that may be used, keys are derived in process.
#include "derive_request.h"
#include "helper_processes.h"
#include "memory_scan.h"
#include "veilnote/core/key_deriver.h"
#include "veilnote/core/secret_buffer.h"
#include "veilnote/derive/cancel_token.h"
#include "veilnote/derive/helper_deriver.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace veilnote::derive {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

struct Cost {
    std::uint32_t lanes;
    std::uint32_t memoryKiB;
    std::uint32_t passes;
};

struct Derived {
    KeyDerivationResult result = keyNotDerived;
    Bytes key;
};

Derived derive(KeyDeriver deriver, const std::string& password, const Bytes& salt, const Cost& cost,
               std::size_t keyLength = 32) {
    Derived derived;
    derived.key.assign(keyLength, 0);
    const Argon2idJob job{reinterpret_cast<const unsigned char*>(password.data()),
                          password.size(),
                          salt.data(),
                          salt.size(),
                          cost.passes,
                          cost.memoryKiB,
                          cost.lanes,
                          derived.key.data(),
                          derived.key.size()};
    derived.result = deriver(&job);
    return derived;
}

const Bytes salt16{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// Waits for `condition`, as long as a loaded machine could need; false only when it never came.
bool waitFor(const std::function<bool()>& condition) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > giveUp) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::size_t openDescriptors() {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

class HelperDeriver : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(useHelperProgram(VEILNOTE_DERIVE_PROGRAM), HelperFault::none);
    }
    void TearDown() override { stopUsingHelperProgram(); }
};

TEST_F(HelperDeriver, MakesTheKeyTheCoreMakesInProcess) {
    const struct {
        const char* name;
        std::string password;
        Bytes salt;
        Cost cost;
        std::size_t keyLength;
    } cases[] = {
        {"the least a reader takes", "pw", salt16, {1, 8, 1}, 32},
        {"lanes side by side", "Pässwörd Łódź 42", salt16, {4, 4096, 2}, 32},
        {"several passes", "pw", salt16, {1, 1024, 5}, 32},
        {"an empty password", "", salt16, {1, 64, 1}, 32},
        // Longer than a pipe takes at once: the request goes out as the program reads it.
        {"a password of 300 KB", std::string(300000, 'p'), salt16, {2, 64, 1}, 32},
        {"a longer salt and key", "pw", Bytes(64, 7), {1, 64, 1}, 64},
    };
    for (const auto& c : cases) {
        const Derived inProcess =
            derive(&deriveKeyInProcess, c.password, c.salt, c.cost, c.keyLength);
        const Derived helped = derive(&deriveInHelper, c.password, c.salt, c.cost, c.keyLength);
        ASSERT_EQ(inProcess.result, keyDerived) << c.name;
        EXPECT_EQ(helped.result, keyDerived) << c.name;
        EXPECT_EQ(helped.key, inProcess.key) << c.name;
    }
    EXPECT_EQ(helperFault(), HelperFault::none);
    EXPECT_TRUE(test::helpersOfMine().empty());
}

std::string unmasked(const test::MaskedSecret& secret) {
    std::string text;
    for (std::size_t i = 0; i < secret.size(); ++i) {
        text += secret.at(i);
    }
    return text;
}

// A derivation whose token is cancelled: the helper, which had taken its memory and been
// stopped so that it can never finish by itself, is killed and reaped before the deriver
// returns; none is left, as a process or a zombie, and no descriptor stays open. While it
// derived it held the salt but no copy of the password.
TEST_F(HelperDeriver, ACancelEndsTheHelperAtOnceWithItsMemory) {
    const auto password = test::MaskedSecret::random(24, 71);
    const auto salt = test::MaskedSecret::random(16, 72);
    const std::string saltText = unmasked(salt);
    const std::size_t descriptorsBefore = openDescriptors();
    CancelToken token;
    std::optional<Derived> derived;
    std::thread worker([&, clear = unmasked(password)] {
        const CancelScope scope(token);
        derived = derive(&deriveInHelper, clear, Bytes(saltText.begin(), saltText.end()),
                         {1, 256 << 10, 16});
    });
    pid_t helper = 0;
    const bool running = waitFor([&] { return (helper = test::helperHolding(128 << 10)) != 0; });
    if (!running) {
        token.cancel();
        worker.join();
        FAIL() << "no helper took the derivation's memory";
    }
    ::kill(helper, SIGSTOP);
    // Only the two pipes and /dev/null reach it, and its memory holds the salt but not the
    // password (both are to be read only by root: it is not dumpable).
    const fs::path itsDescriptors = "/proc/" + std::to_string(helper) + "/fd";
    std::error_code error;
    std::vector<std::string> descriptors;
    for (const auto& entry : fs::directory_iterator(itsDescriptors, error)) {
        descriptors.push_back(entry.path().filename().string() + " " +
                              fs::read_symlink(entry.path(), error).string().substr(0, 5));
    }
    if (!error) {
        std::sort(descriptors.begin(), descriptors.end());
        EXPECT_EQ(descriptors, (std::vector<std::string>{"0 pipe:", "1 pipe:", "2 /dev/"}));
    }
#if !defined(__SANITIZE_ADDRESS__)
    // (A sanitized helper reserves terabytes for its bookkeeping, too much to read.)
    if (const auto saltCopies = salt.countCopiesIn(helper)) {
        EXPECT_GE(saltCopies->utf8, 1u) << "the scan finds what the helper holds";
        EXPECT_EQ(password.countCopiesIn(helper)->total(), 0u);
    }
#endif

    token.cancel();
    worker.join();
    ASSERT_TRUE(derived);
    EXPECT_EQ(derived->result, keyNotWanted);
    EXPECT_TRUE(test::helpersOfMine().empty()) << "the helper is left running or as a zombie";
    EXPECT_EQ(::kill(helper, 0), -1) << "the helper and its memory are still there";
    EXPECT_EQ(openDescriptors(), descriptorsBefore);
}

TEST_F(HelperDeriver, ATokenCancelledBeforeStartsNoHelper) {
    CancelToken token;
    token.cancel();
    const CancelScope scope(token);
    EXPECT_EQ(derive(&deriveInHelper, "pw", salt16, {1, 8, 1}).result, keyNotWanted);
    EXPECT_TRUE(test::helpersOfMine().empty());
}

// The program as the editor runs it, on a request of the test's own: its exit status and what it
// wrote.
struct ProgramRun {
    int exitStatus = -1;
    std::string output;
};

ProgramRun runProgram(const std::string& request, std::optional<rlim_t> addressSpace = {}) {
    const fs::path dir = fs::temp_directory_path() / ("derive-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    { std::ofstream(dir / "request", std::ios::binary) << request; }
    ProgramRun run;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open((dir / "request").c_str(), O_RDONLY);
        const int out = ::open((dir / "key").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0) {
            ::_exit(127);
        }
        if (addressSpace) {
            const rlimit limit{*addressSpace, *addressSpace};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        char* const arguments[] = {const_cast<char*>("veilnote-derive"), nullptr};
        char* const environment[] = {nullptr};
        ::execve(VEILNOTE_DERIVE_PROGRAM, arguments, environment);
        ::_exit(127);
    }
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        run.exitStatus = WEXITSTATUS(status);
    }
    std::ifstream key(dir / "key", std::ios::binary);
    run.output.assign(std::istreambuf_iterator<char>(key), std::istreambuf_iterator<char>());
    fs::remove_all(dir);
    return run;
}

std::string request(const RequestHeader& header, const std::string& salt,
                    const std::string& password) {
    const auto bytes = encodeHeader(header);
    return std::string(bytes.begin(), bytes.end()) + salt + password;
}

TEST(HelperProgram, DerivesOnlyAWholeWellFormedRequest) {
    const RequestHeader good{64, 1, 1, 32, 16, 2};
    const std::string salt(16, 's');
    const auto with = [&](const std::function<void(RequestHeader&)>& change) {
        RequestHeader header = good;
        change(header);
        return request(header, std::string(header.saltLength, 's'), "pw");
    };
    std::string otherMark = request(good, salt, "pw");
    otherMark[3] = '2';
    const struct {
        const char* name;
        std::string request;
        int exitStatus;
    } cases[] = {
        {"a whole request", request(good, salt, "pw"), keyWritten},
        {"nothing", "", requestRefused},
        {"a header cut short", request(good, salt, "pw").substr(0, 20), requestRefused},
        {"another exchange's mark", otherMark, requestRefused},
        {"no lanes", with([](RequestHeader& h) { h.lanes = 0; }), requestRefused},
        {"17 lanes", with([](RequestHeader& h) { h.lanes = 17; }), requestRefused},
        {"17 passes", with([](RequestHeader& h) { h.passes = 17; }), requestRefused},
        {"less memory than the lanes need", with([](RequestHeader& h) { h.lanes = 9; }),
         requestRefused},
        {"more than 4 GiB", with([](RequestHeader& h) { h.memoryKiB = (4u << 20) + 1; }),
         requestRefused},
        {"a salt of 7 bytes", with([](RequestHeader& h) { h.saltLength = 7; }), requestRefused},
        {"a key of 65 bytes", with([](RequestHeader& h) { h.keyLength = 65; }), requestRefused},
        {"a password longer than the program takes",
         with([](RequestHeader& h) { h.passwordLength = mostPasswordBytes + 1; }), requestRefused},
        {"a password shorter than declared", request(good, salt, "p"), requestRefused},
        {"bytes beyond the request", request(good, salt, "pw") + "x", requestRefused},
    };
    for (const auto& c : cases) {
        const ProgramRun run = runProgram(c.request);
        EXPECT_EQ(run.exitStatus, c.exitStatus) << c.name;
        EXPECT_EQ(run.output.size(), c.exitStatus == keyWritten ? 32u : 0u) << c.name;
    }
}

TEST(HelperProgram, SaysWhenTheMemoryIsNotToBeHad) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#endif
    const ProgramRun run = runProgram(
        request({1u << 20, 1, 1, 32, 16, 2}, std::string(16, 's'), "pw"), rlim_t{256} << 20);
    EXPECT_EQ(run.exitStatus, keyNotMade);
    EXPECT_TRUE(run.output.empty());
}

// Without a program it may use, the editor derives in process, as the core does, and says why.
TEST(HelperFallback, KeysAreDerivedInProcessWithoutAProgram) {
    const fs::path dir = fs::temp_directory_path() / ("fallback-" + std::to_string(::getpid()));
    fs::create_directories(dir / "open");
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(dir / "open", fs::perms::all);
    fs::copy_file(VEILNOTE_DERIVE_PROGRAM, dir / "open" / "veilnote-derive");
    fs::copy_file(VEILNOTE_DERIVE_PROGRAM, dir / "writable");
    fs::permissions(dir / "writable", fs::perms::others_write, fs::perm_options::add);
    const struct {
        const char* name;
        std::string path;
    } untrusted[] = {
        {"none there", (dir / "missing").string()},
        {"a folder anyone may write", (dir / "open" / "veilnote-derive").string()},
        {"a program anyone may write", (dir / "writable").string()},
        {"a relative path", "veilnote-derive"},
    };
    for (const auto& c : untrusted) {
        EXPECT_EQ(useHelperProgram(c.path), HelperFault::notFound) << c.name;
        EXPECT_EQ(helperFault(), HelperFault::notFound) << c.name;
        EXPECT_EQ(setKeyDeriver(nullptr), &deriveKeyInProcess) << c.name;
    }

    // Found, but gone when a key is wanted: derived here all the same.
    fs::copy_file(VEILNOTE_DERIVE_PROGRAM, dir / "gone");
    ASSERT_EQ(useHelperProgram((dir / "gone").string()), HelperFault::none);
    fs::remove(dir / "gone");
    const Derived derived = derive(&deriveInHelper, "pw", salt16, {1, 64, 1});
    EXPECT_EQ(derived.result, keyDerived);
    EXPECT_EQ(derived.key, derive(&deriveKeyInProcess, "pw", salt16, {1, 64, 1}).key);
    EXPECT_EQ(helperFault(), HelperFault::notStarted);
    stopUsingHelperProgram();
    fs::remove_all(dir);
}

} // namespace
} // namespace veilnote::derive
