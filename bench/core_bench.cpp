// Throughput of the buffer interface and of the streaming engine next to the raw limits of the
// primitives they are made of, measured on the same data in the same run: AES-256-CBC encryption,
// decryption and SHA-256.
#include "veilnote/core/secret_buffer.h"
#include "veilnote/core/secret_stream.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdlib>
#include <istream>
#include <memory>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace {

// A multiple of AES's 16-byte block. With padding off, each full piece therefore gives exactly as
// many bytes as it takes and CBC leaves no partial block between calls.
constexpr std::size_t rawPiece = std::size_t{16} * 1024;

std::vector<unsigned char> randomData(std::size_t size) {
    std::vector<unsigned char> data(size);
    // RAND_bytes takes an int length. The largest size registered below, 1 << 30, still fits; 1 <<
    // 31 would turn negative in the cast.
    RAND_bytes(data.data(), static_cast<int>(size));
    return data;
}

// The blocks held through this deleter are released with free, so a plain unique_ptr, which calls
// delete, would not match them.
struct FreeBlock {
    void operator()(unsigned char* p) const noexcept { std::free(p); }
};

// Call after the timing loop, with the payload's size. The product is taken in 64 bits: four
// rounds of 1 GiB are already 4294967296 bytes, too many for 32.
void setBytes(benchmark::State& state, std::size_t size) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(size));
}

void encryptToBufferBench(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const auto data = randomData(size);
    for (auto _ : state) {
        std::size_t length = 0;
        // The block is freed at the end of each round, so allocation and release count towards the
        // time, as does whatever the call does with the password.
        std::unique_ptr<unsigned char, FreeBlock> out(
            encryptToBuffer(data.data(), data.size(), "benchmark password", &length));
        benchmark::DoNotOptimize(out.get());
    }
    setBytes(state, size);
}

void decryptFromBufferBench(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const auto data = randomData(size);
    std::size_t containerLength = 0;
    // Sealed once, before the loop, so that only decryption is timed.
    std::unique_ptr<unsigned char, FreeBlock> container(
        encryptToBuffer(data.data(), data.size(), "benchmark password", &containerLength));
    for (auto _ : state) {
        // Starts as a failure, so a call that left the status untouched would not pass for a
        // success.
        std::int32_t status = statusMismatch;
        std::size_t length = 0;
        std::unique_ptr<unsigned char, FreeBlock> out(decryptFromBuffer(
            container.get(), containerLength, "benchmark password", &status, &length));
        if (status != statusOk) {
            state.SkipWithError("decryption failed");
        }
        benchmark::DoNotOptimize(out.get());
    }
    setBytes(state, size);
}

// Reads bytes already in memory, as a file in the page cache would be read.
class MemoryInput final : public std::streambuf {
public:
    // The whole vector becomes the get area, and the inherited underflow reports the end after it.
    // Nothing is copied, so the vector must outlive this object. Seeking is not overridden and
    // fails, hence the explicit size given to the encrypting calls.
    explicit MemoryInput(const std::vector<unsigned char>& bytes) {
        // setg wants a mutable pointer; the bytes are only read through it.
        auto* begin = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
        setg(begin, begin, begin + bytes.size());
    }
};

// Drops everything, as /dev/null would.
class Discard final : public std::streambuf, public veilnote::PayloadSink {
public:
    // Decryption hands its payload here as a sink, while encryption writes through an ostream to
    // the streambuf side below.
    void write(const unsigned char*, std::size_t) override {}

protected:
    // Claims all n bytes as taken; a smaller count would make the ostream set its badbit.
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
    // Without a put area, single characters land here. not_eof turns an eof argument into another
    // value, so the result never reads as a failure.
    int_type overflow(int_type ch) override { return traits_type::not_eof(ch); }
};

constexpr const char* benchPassword = "benchmark password";
// The stronger format's chunks, at a key cost too small to count: the key is measured apart.
constexpr veilnote::StrongFormat cheapKey{1, 8, 1};

// A container for `data`, in the stronger format when `strong`.
std::vector<unsigned char> containerFor(const std::vector<unsigned char>& data, bool strong) {
    MemoryInput plain(data);
    std::istream in(&plain);
    std::ostringstream sealed;
    if (strong) {
        veilnote::encryptStreamStrong(in, data.size(), sealed, benchPassword, cheapKey);
    } else {
        veilnote::encryptStream(in, data.size(), sealed, benchPassword);
    }
    const std::string bytes = std::move(sealed).str();
    // The string and the vector exist together here, so a 1 GiB payload briefly needs at least
    // twice that, besides the caller's plaintext.
    return {bytes.begin(), bytes.end()};
}

void encryptStreamEach(benchmark::State& state, bool strong) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const auto data = randomData(size);
    for (auto _ : state) {
        // New streams each round: the previous input has been read and would not start again from
        // the beginning.
        MemoryInput input(data);
        std::istream in(&input);
        Discard discard;
        std::ostream out(&discard);
        if (strong) {
            veilnote::encryptStreamStrong(in, size, out, benchPassword, cheapKey);
        } else {
            veilnote::encryptStream(in, size, out, benchPassword);
        }
    }
    setBytes(state, size);
}

void decryptStreamEach(benchmark::State& state, bool strong) {
    const auto size = static_cast<std::size_t>(state.range(0));
    // The random plaintext is a temporary, gone after this statement; only the container stays in
    // memory during the rounds.
    const std::vector<unsigned char> bytes = containerFor(randomData(size), strong);
    for (auto _ : state) {
        MemoryInput input(bytes);
        std::istream in(&input);
        Discard discard;
        // The call takes no format, so the same line opens both kinds of container.
        if (veilnote::decryptStream(in, discard, benchPassword) != 0) {
            state.SkipWithError("decryption failed");
        }
    }
    // Counts plaintext, not the container's length, so the rate compares directly with
    // encryption's.
    setBytes(state, size);
}

// These wrappers fix the format, giving each combination its own name in the results.
void encryptStreamBench(benchmark::State& state) {
    encryptStreamEach(state, false);
}
void decryptStreamBench(benchmark::State& state) {
    decryptStreamEach(state, false);
}
void encryptStreamStrongBench(benchmark::State& state) {
    encryptStreamEach(state, true);
}
void decryptStreamStrongBench(benchmark::State& state) {
    decryptStreamEach(state, true);
}

// Opening a one-byte container at the stronger format's default cost: the key derivation.
void strongKeyDerivation(benchmark::State& state) {
    std::istringstream plainIn("x");
    std::ostringstream sealed;
    veilnote::encryptStreamStrong(plainIn, 1, sealed, benchPassword);
    const std::string container = std::move(sealed).str();
    for (auto _ : state) {
        std::istringstream in(container);
        std::string out;
        if (veilnote::decryptStream(in, out, benchPassword) != 0) {
            state.SkipWithError("decryption failed");
        }
    }
    // No byte rate is set, as one byte would make it meaningless. The label is fixed text and does
    // not follow a change of the default cost.
    state.SetLabel("Argon2id, 256 MiB, 3 passes, 4 lanes");
}

void rawAes(benchmark::State& state, int encrypt) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const auto data = randomData(size);
    // EVP_CipherUpdate may write up to one block more than it is given, hence the 16 spare bytes.
    std::vector<unsigned char> out(rawPiece + 16);
    const unsigned char key[32] = {1};
    const unsigned char iv[16] = {2};
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        &EVP_CIPHER_CTX_free);
    for (auto _ : state) {
        // Each round restarts the chain from the IV and sets up the key again, which weighs more
        // at 4 KiB than at 1 GiB.
        EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key, iv, encrypt);
        // Must follow the init that sets the cipher. Without padding, decrypting random data has
        // no padding to reject, and no last block is held back for a final call.
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
        for (std::size_t at = 0; at < size; at += rawPiece) {
            int n = 0;
            // At 4 KiB this is min(16384, 4096), a single short call; 1 MiB takes 64 full pieces.
            const std::size_t chunk = std::min(rawPiece, size - at);
            EVP_CipherUpdate(ctx.get(), out.data(), &n, data.data() + at, static_cast<int>(chunk));
        }
        benchmark::DoNotOptimize(out.data());
    }
    setBytes(state, size);
}

void rawAesEncrypt(benchmark::State& state) {
    rawAes(state, 1);
}
void rawAesDecrypt(benchmark::State& state) {
    rawAes(state, 0);
}

void rawSha256(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const auto data = randomData(size);
    unsigned char digest[32];
    for (auto _ : state) {
        unsigned int n = 0;
        // Hashes the whole buffer in one call, unlike the AES loop's pieces.
        EVP_Digest(data.data(), data.size(), digest, &n, EVP_sha256(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    setBytes(state, size);
}

void measured(benchmark::internal::Benchmark* b) {
    // Long enough for several rounds at 1 GiB: the first round at a size pays for fresh memory.
    b->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(3.0);
}

// The buffer interface holds editor documents, which stay far below this.
void documentSizes(benchmark::internal::Benchmark* b) {
    b->Arg(4 << 10)->Arg(1 << 20)->Arg(64 << 20);
    measured(b);
}

// The streaming engine takes files of any size.
void fileSizes(benchmark::internal::Benchmark* b) {
    // 1 << 30 is about the limit here: the next doubling overflows int, both in this expression
    // and in randomData.
    b->Arg(4 << 10)->Arg(1 << 20)->Arg(64 << 20)->Arg(1 << 30);
    measured(b);
}

} // namespace

BENCHMARK(encryptToBufferBench)->Apply(documentSizes);
BENCHMARK(decryptFromBufferBench)->Apply(documentSizes);
BENCHMARK(encryptStreamBench)->Apply(fileSizes);
BENCHMARK(decryptStreamBench)->Apply(fileSizes);
BENCHMARK(encryptStreamStrongBench)->Apply(fileSizes);
BENCHMARK(decryptStreamStrongBench)->Apply(fileSizes);
// Takes no size, since the function never reads range(0); the benchmarks that do need an Arg from
// Apply.
BENCHMARK(strongKeyDerivation)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
// The raw primitives run at the streaming engine's sizes, so their rates can be compared row by
// row.
BENCHMARK(rawAesEncrypt)->Apply(fileSizes);
BENCHMARK(rawAesDecrypt)->Apply(fileSizes);
BENCHMARK(rawSha256)->Apply(fileSizes);

BENCHMARK_MAIN();
