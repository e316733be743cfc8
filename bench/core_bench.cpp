// Throughput of the buffer interface and of the streaming engine next to the raw limits of the
// primitives they are made of, measured on the same data in the same run: AES-256-CBC encryption,
// decryption and SHA-256; and the stronger format on 1, 2, 4, 8 and all cores beside
// ChaCha20-Poly1305 alone on as many threads, with a table of the two at the end.
#include "byte_io.h"
#include "container_engine.h"
#include "held_key.h"
#include "veilnote/core/engine_tuning.h"
#include "veilnote/core/secret_buffer.h"
#include "veilnote/core/secret_stream.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <latch>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

namespace {

// The raw AES loop feeds its data in pieces of this size. It is a multiple of AES's 16-byte block,
// so CBC never has a part block to carry from one piece to the next.
constexpr std::size_t rawPiece = std::size_t{16} * 1024;

std::vector<unsigned char> randomData(std::size_t size) {
    std::vector<unsigned char> data(size);
    // RAND_bytes takes its length as an int, so a size must stay below 2 GiB; the largest asked
    // for here is 1 GiB.
    RAND_bytes(data.data(), static_cast<int>(size));
    return data;
}

struct FreeBlock {
    // The buffer interface hands back memory that is released with free, not delete. unique_ptr
    // skips the deleter for a null pointer.
    void operator()(unsigned char* p) const noexcept { std::free(p); }
};

void setBytes(benchmark::State& state, std::size_t size) {
    // Counts payload bytes, not container bytes, so sealing and opening the same payload can be
    // compared directly. For example, 100 rounds of 4096 bytes report 409,600 bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(size));
}

void encryptToBufferBench(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const auto data = randomData(size);
    for (auto _ : state) {
        std::size_t length = 0;
        // The block is released at the end of the round, so allocating and freeing the output are
        // part of the measured time.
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
    // Made once before the loop, so the timed rounds contain decryption alone.
    std::unique_ptr<unsigned char, FreeBlock> container(
        encryptToBuffer(data.data(), data.size(), "benchmark password", &containerLength));
    for (auto _ : state) {
        // Starts as a failure, so the check below passes only if the call itself reports statusOk.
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
    explicit MemoryInput(const std::vector<unsigned char>& bytes) {
        auto* begin = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
        // The get area spans the whole vector and nothing refills it: once it is used up, the base
        // class's underflow reports end of file. The bytes are not copied, so the vector must
        // outlive this buffer and keep its storage. The cast is needed because setg takes char*;
        // no put area is set, so nothing is written through it.
        setg(begin, begin, begin + bytes.size());
    }
};

// Drops everything, as /dev/null would.
class Discard final : public std::streambuf, public veilnote::PayloadSink {
public:
    void write(const unsigned char*, std::size_t) override {}

protected:
    // Claims that all n characters were taken; a smaller count would make the ostream set badbit
    // and fail the write.
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
    // With no put area, a single character arrives here. not_eof turns even an eof argument into
    // another value, since returning eof would mean failure.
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
    // str() on an rvalue moves the text out of the stream instead of copying it, which spares one
    // more copy of the container at the 1 GiB size.
    const std::string bytes = std::move(sealed).str();
    return {bytes.begin(), bytes.end()};
}

// The password goes in with every round, so whatever the engine does to get a key from it is timed
// too; cheapKey keeps that small for the stronger format.
void encryptStreamEach(benchmark::State& state, bool strong) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const auto data = randomData(size);
    for (auto _ : state) {
        // The streams are built anew each round because the previous round has read its input to
        // the end.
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
    // The random payload is a temporary that is gone once the container is made, so the loop runs
    // with just the container in memory.
    const std::vector<unsigned char> bytes = containerFor(randomData(size), strong);
    for (auto _ : state) {
        MemoryInput input(bytes);
        std::istream in(&input);
        Discard discard;
        // The same call opens both formats: `strong` decides how the container was made, and
        // nothing tells decryptStream which one it gets.
        if (veilnote::decryptStream(in, discard, benchPassword) != 0) {
            state.SkipWithError("decryption failed");
        }
    }
    setBytes(state, size);
}

// BENCHMARK registers a function that takes just the State, so this wrapper and the three after it
// fix the format flag.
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
    // No format is passed, unlike elsewhere in these benchmarks, so the default cost applies
    // rather than cheapKey. With a single byte of payload, the cipher's share of the time is
    // negligible.
    veilnote::encryptStreamStrong(plainIn, 1, sealed, benchPassword);
    const std::string container = std::move(sealed).str();
    for (auto _ : state) {
        std::istringstream in(container);
        std::string out;
        if (veilnote::decryptStream(in, out, benchPassword) != 0) {
            state.SkipWithError("decryption failed");
        }
    }
    // A fixed text, not read from the format: if the default cost changes, this label has to be
    // changed with it.
    state.SetLabel("Argon2id, 256 MiB, 3 passes, 4 lanes");
}

void rawAes(benchmark::State& state, int encrypt) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const auto data = randomData(size);
    // EVP_CipherUpdate may write up to one block more than it was given, hence the 16 spare bytes.
    // Every piece overwrites the same output, so the loop doesn't measure writing to fresh memory.
    std::vector<unsigned char> out(rawPiece + 16);
    const unsigned char key[32] = {1};
    const unsigned char iv[16] = {2};
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        &EVP_CIPHER_CTX_free);
    for (auto _ : state) {
        // Set up again every round, so each starts from the same IV instead of chaining on from
        // the last block of the round before.
        EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key, iv, encrypt);
        // With padding on, decryption would hold back the last block to check it. The input is
        // random bytes, not real ciphertext, and its sizes are multiples of 16, so no padding and
        // no final call are needed.
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
        for (std::size_t at = 0; at < size; at += rawPiece) {
            int n = 0;
            // A size of 1 MiB takes 64 full pieces; one of 4 KiB takes a single piece of 4096
            // bytes.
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
        EVP_Digest(data.data(), data.size(), digest, &n, EVP_sha256(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    setBytes(state, size);
}

// ChaCha20-Poly1305 alone on `threads` threads for about `duration`, as `openssl speed -multi`
// measures it: each thread seals 64 KiB pieces, a new nonce each, from and into buffers of its
// own. Bytes a second.
double rawChaCha20Poly1305(std::size_t threads, std::chrono::milliseconds duration) {
    constexpr std::size_t piece = 65536;
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> sealed{0};
    // One count for each sealer and one for the caller, so 8 threads make a latch of 9. Nobody
    // passes until buffers, keys and contexts are ready, which keeps the setup out of the measured
    // time.
    std::latch ready(static_cast<std::ptrdiff_t>(threads) + 1);
    std::vector<std::thread> sealers;
    for (std::size_t t = 0; t < threads; ++t) {
        sealers.emplace_back([&] {
            const auto in = randomData(piece);
            std::vector<unsigned char> out(piece + 16);
            const unsigned char key[32] = {3};
            unsigned char nonce[12] = {};
            std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(
                EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
            // Sets the cipher and key once. The init in the loop passes null for both and changes
            // the nonce alone, so the key isn't loaded again for every piece.
            EVP_EncryptInit_ex(ctx.get(), EVP_chacha20_poly1305(), nullptr, key, nullptr);
            std::uint64_t bytes = 0;
            ready.arrive_and_wait();
            // Relaxed order is enough: the flag carries no other data with it, and a sealer that
            // sees it late just finishes one more piece, which is counted.
            for (std::uint32_t n = 0; !stop.load(std::memory_order_relaxed); ++n) {
                // The counter fills the first 4 of the nonce's 12 bytes and the rest stay zero. It
                // would repeat only after 2^32 pieces, which is 256 TiB on one thread.
                std::copy_n(reinterpret_cast<const unsigned char*>(&n), sizeof n, nonce);
                int produced = 0;
                int tail = 0;
                EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, nullptr, nonce);
                EVP_EncryptUpdate(ctx.get(), out.data(), &produced, in.data(), piece);
                EVP_EncryptFinal_ex(ctx.get(), out.data() + produced, &tail);
                // The tag is available only after the final call. It goes behind the 65,536 bytes
                // of ciphertext, into the 16 spare bytes.
                EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_GET_TAG, 16, out.data() + piece);
                bytes += piece;
            }
            // Added once at the end, so the threads don't contend for the shared counter while
            // they are being measured.
            sealed += bytes;
        });
    }
    ready.arrive_and_wait();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(duration);
    stop = true;
    for (std::thread& sealer : sealers) {
        sealer.join();
    }
    // Taken after the joins, because pieces finished after the stop are in the total and their
    // time has to be in it as well.
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return static_cast<double>(sealed) / elapsed.count();
}

// What the rows on `threads` cores measured, for the table at the end.
struct OnCores {
    double raw = 0; // ChaCha20-Poly1305 alone, bytes a second: the mean of the rows' anchors
    int anchors = 0;
    double seal = 0;
    double open = 0;
    double streamSeal = 0;
    double streamOpen = 0;
};
// Filled by strongOnCores and read by main once the benchmarks are done. The map is ordered by
// thread count, which gives the table its row order.
std::map<std::int64_t, OnCores> onCores;

constexpr std::size_t onCoresSize = std::size_t{256} << 20;

struct DropPayload final : veilnote::PayloadSink {
    void write(const unsigned char*, std::size_t) override {}
};

struct KeyRelease {
    void operator()(HeldKey* key) const noexcept { releaseHeldKey(key); }
};

// The stronger format on the calling thread and threads - 1 helpers. In memory: the payload (or
// the container) read where it lies, as the buffer interface reads it, and the container written
// into a block of memory made once (the payload dropped), so that neither a copy nor fresh
// pages are measured; a ChaCha20-Poly1305 anchor on as many threads before and after. Through the
// streams: the same memory read through an istream, which one thread at a time copies out, and
// the output dropped.
void strongOnCores(benchmark::State& state, bool seal, bool streams) {
    const std::int64_t threads = state.range(0);
    // The library may call a benchmark function several times while it looks for a long enough
    // run. These statics are made at the first call and shared by all four benchmarks at every
    // thread count.
    static const auto data = randomData(onCoresSize);
    static const auto container = containerFor(data, true);
    // Used when sealing in memory, which therefore derives no key in the timed loop. The other
    // three cases pass the password and derive at cheapKey's cost.
    static const std::unique_ptr<HeldKey, KeyRelease> key(
        deriveHeldKey(benchPassword, cheapKey.memoryKiB, cheapKey.passes, cheapKey.lanes));
    // Sized by a container of the same payload length and format, so the sealed output fits.
    static std::vector<unsigned char> sealed(container.size());
    const std::size_t saved = veilnote::tuning::chunkHelperThreads();
    // The calling thread works too, so 8 threads mean 7 helpers and 1 means none. The setting is
    // global, which is why the old value is put back after the loop.
    veilnote::tuning::setChunkHelperThreads(static_cast<std::size_t>(threads - 1));
    const auto anchor = std::chrono::milliseconds(500);
    const double rawBefore =
        streams ? 0 : rawChaCha20Poly1305(static_cast<std::size_t>(threads), anchor);
    // The rate is needed here for the table and the ratio, so the loop gets a clock of its own;
    // both anchors run outside it.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (streams && seal) {
            MemoryInput input(data);
            std::istream in(&input);
            Discard discard;
            std::ostream out(&discard);
            veilnote::encryptStreamStrong(in, data.size(), out, benchPassword, cheapKey);
        } else if (streams) {
            MemoryInput input(container);
            std::istream in(&input);
            Discard discard;
            if (veilnote::decryptStream(in, discard, benchPassword) != 0) {
                state.SkipWithError("decryption failed");
            }
        } else if (seal) {
            veilnote::MemorySource in(data.data(), data.size());
            veilnote::MemorySink out(sealed.data(), sealed.size());
            veilnote::writeStrongContainer(in, data.size(), out, *key);
        } else {
            veilnote::MemorySource in(container.data(), container.size());
            DropPayload drop;
            if (veilnote::decryptContainer(in, drop, {benchPassword}, false) != 0) {
                state.SkipWithError("decryption failed");
            }
        }
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    veilnote::tuning::setChunkHelperThreads(saved);
    const double rate = static_cast<double>(state.iterations()) * static_cast<double>(onCoresSize) /
                        elapsed.count();
    OnCores& row = onCores[threads];
    (streams ? (seal ? row.streamSeal : row.streamOpen) : (seal ? row.seal : row.open)) = rate;
    if (!streams) {
        const double raw =
            (rawBefore + rawChaCha20Poly1305(static_cast<std::size_t>(threads), anchor)) / 2;
        // A running mean: with a mean of 2.0 from one anchor, a new 3.0 gives (2.0 * 1 + 3.0) / 2
        // = 2.5. Sealing and opening both feed it, so the table's ratios can differ slightly from
        // the `ratio` counter, which uses this run's anchors alone.
        row.raw = (row.raw * row.anchors + raw) / (row.anchors + 1);
        ++row.anchors;
        state.counters["ChaCha20-Poly1305_GBps"] = raw / 1e9;
        state.counters["ratio"] = rate / raw;
    }
    state.counters["GBps"] = rate / 1e9;
    setBytes(state, onCoresSize);
}

void strongSealOnCores(benchmark::State& state) {
    strongOnCores(state, true, false);
}
void strongOpenOnCores(benchmark::State& state) {
    strongOnCores(state, false, false);
}
void strongStreamSealOnCores(benchmark::State& state) {
    strongOnCores(state, true, true);
}
void strongStreamOpenOnCores(benchmark::State& state) {
    strongOnCores(state, false, true);
}

void coreCounts(benchmark::internal::Benchmark* b) {
    // The default helper count leaves out the calling thread, so one is added to get the number of
    // cores used.
    const auto cores = static_cast<std::int64_t>(veilnote::tuning::defaultChunkHelperThreads() + 1);
    for (const std::int64_t threads : {1, 2, 4, 8}) {
        // Strictly less, because the full count is added below: 8 cores give 1, 2, 4, 8 without a
        // second 8, and 6 cores give 1, 2, 4, 6.
        if (threads < cores) {
            b->Arg(threads);
        }
    }
    // Real time matters here: the helpers' work doesn't show in the calling thread's CPU time,
    // which the library would go by otherwise.
    b->Arg(cores)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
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
// Registered without a size, since the payload is always one byte.
BENCHMARK(strongKeyDerivation)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(rawAesEncrypt)->Apply(fileSizes);
BENCHMARK(rawAesDecrypt)->Apply(fileSizes);
BENCHMARK(rawSha256)->Apply(fileSizes);
// This benchmark and the next three each fill one rate column of onCores.
BENCHMARK(strongSealOnCores)->Apply(coreCounts);
BENCHMARK(strongOpenOnCores)->Apply(coreCounts);
BENCHMARK(strongStreamSealOnCores)->Apply(coreCounts);
BENCHMARK(strongStreamOpenOnCores)->Apply(coreCounts);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize takes the library's own flags out of argv, so anything still there is a mistyped
    // or unknown option, and the run stops before any measuring.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Empty when a filter left out all four multi-core benchmarks; no table is printed then.
    if (!onCores.empty()) {
        std::printf(
            "\nThe stronger format on 1 to all cores (%zu MiB), beside ChaCha20-Poly1305 alone on "
            "as many threads (64 KiB pieces), GB/s. In memory: read in place, sealed into memory "
            "or opened and dropped. Streams: the same memory through an istream, output "
            "dropped.\n\n| threads | ChaCha20-Poly1305 | seal | seal / raw | open | open / raw "
            "| seal, streams | open, streams |\n|---|---|---|---|---|---|---|---|\n",
            onCoresSize >> 20);
        for (const auto& [threads, row] : onCores) {
            // Rates are in decimal gigabytes, 1e9 bytes, as in the counters, while the payload
            // size in the heading is in MiB.
            std::printf("| %lld | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f |\n",
                        static_cast<long long>(threads), row.raw / 1e9, row.seal / 1e9,
                        row.seal / row.raw, row.open / 1e9, row.open / row.raw,
                        row.streamSeal / 1e9, row.streamOpen / 1e9);
        }
    }
    return 0;
}
