// The version 6 reader's chunks, reached directly: the fuzzer's bytes say which chunks follow a
// valid header, sealed here with Argon2 and OpenSSL under the keys for a fixed password, salt and
// nonce (and the fuzzing build's cheap cost), so that reordered, repeated, wrongly flagged, short
// and extra chunks all authenticate as what they are. The reader must accept exactly the
// well-formed sequences, and whatever it lets out of any other must be whole verified chunks
// from the start of the payload.
//
// Input: records, each a kind byte, then
//   kind & 3 == 0  a sealed chunk: its number (one byte), its size (two bytes, little-endian;
//                  anything above a chunk's size means a full chunk), flagged as the last when
//                  kind & 4
//   kind & 3 == 1  raw bytes: a count byte, then that many bytes (damage, truncated tags)
//   otherwise      the end of the records
#include "strong_format.h"
#include "veilnote/core/secret_buffer.h"
#include "veilnote/core/secret_stream.h"

#include <argon2.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/kdf.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

namespace {

namespace strong = veilnote::strong;
using Key = std::array<unsigned char, 32>;

constexpr const char* password = "fuzz";
constexpr veilnote::StrongFormat cost{1, 8, 1};

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "strong_container_fuzz: %s\n", what);
    std::abort();
}

Key hkdf(const Key& key, const unsigned char* nonce, const char* info) {
    Key out{};
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr);
    std::size_t size = out.size();
    if (ctx == nullptr || EVP_PKEY_derive_init(ctx) != 1 ||
        EVP_PKEY_CTX_set_hkdf_md(ctx, EVP_sha256()) != 1 ||
        EVP_PKEY_CTX_set1_hkdf_key(ctx, key.data(), static_cast<int>(key.size())) != 1 ||
        EVP_PKEY_CTX_set1_hkdf_salt(ctx, nonce, 16) != 1 ||
        EVP_PKEY_CTX_add1_hkdf_info(ctx, reinterpret_cast<const unsigned char*>(info),
                                    static_cast<int>(std::strlen(info))) != 1 ||
        EVP_PKEY_derive(ctx, out.data(), &size) != 1) {
        fault("HKDF");
    }
    EVP_PKEY_CTX_free(ctx);
    return out;
}

// The header for the fixed password, salt and nonce, and the payload key.
struct Fixed {
    std::string header;
    Key payloadKey{};
};

const Fixed& fixed() {
    static const Fixed value = [] {
        Fixed f;
        unsigned char head[44] = {strong::version, strong::family, strong::suite, cost.lanes};
        for (int i = 0; i < 4; ++i) {
            head[4 + i] = static_cast<unsigned char>(cost.memoryKiB >> (8 * i));
            head[8 + i] = static_cast<unsigned char>(cost.passes >> (8 * i));
        }
        for (int i = 0; i < 32; ++i) {
            head[12 + i] = static_cast<unsigned char>(i * 3);
        }
        Key key{};
        if (argon2id_hash_raw(cost.passes, cost.memoryKiB, cost.lanes, password,
                              std::strlen(password), head + 12, 16, key.data(),
                              key.size()) != ARGON2_OK) {
            fault("Argon2");
        }
        const Key headerKey = hkdf(key, head + 28, "veilnote v6 header");
        f.payloadKey = hkdf(key, head + 28, "veilnote v6 payload");
        unsigned char tag[32];
        unsigned int tagSize = 0;
        if (HMAC(EVP_sha256(), headerKey.data(), static_cast<int>(headerKey.size()), head,
                 sizeof head, tag, &tagSize) == nullptr) {
            fault("HMAC");
        }
        f.header.assign(reinterpret_cast<const char*>(head), sizeof head);
        f.header.append(reinterpret_cast<const char*>(tag), tagSize);
        return f;
    }();
    return value;
}

std::string sealChunk(unsigned index, bool last, const std::string& plain) {
    static EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    unsigned char nonce[12] = {};
    nonce[10] = static_cast<unsigned char>(index);
    nonce[11] = last ? 1 : 0;
    std::string out(plain.size() + 16, '\0');
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    int n = 0;
    int tail = 0;
    if (EVP_EncryptInit_ex(ctx, EVP_chacha20_poly1305(), nullptr, fixed().payloadKey.data(),
                           nonce) != 1 ||
        EVP_EncryptUpdate(ctx, o, &n, reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx, o + n, &tail) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, 16, o + plain.size()) != 1) {
        fault("ChaCha20-Poly1305");
    }
    return out;
}

// The payload of chunk `index`: byte i is index * 31 + i. Made once per index, since a loop over
// 64 KiB per chunk in every execution is most of what an instrumented build would spend.
const std::string& chunkPattern(unsigned index) {
    static std::array<std::string, 256> patterns;
    std::string& pattern = patterns[index & 255];
    if (pattern.empty()) {
        std::string period(256, '\0');
        for (unsigned i = 0; i < period.size(); ++i) {
            period[i] = static_cast<char>(index * 31 + i);
        }
        pattern.reserve(strong::chunkSize);
        while (pattern.size() < strong::chunkSize) {
            pattern += period;
        }
    }
    return pattern;
}

struct Sink final : veilnote::PayloadSink {
    std::string bytes;
    void write(const unsigned char* data, std::size_t size) override {
        bytes.append(reinterpret_cast<const char*>(data), size);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string container = fixed().header;
    std::string payload; // what a well-formed container of these chunks holds
    bool wellFormed = true;
    bool ended = false; // a chunk flagged last has been written
    unsigned chunks = 0;
    std::size_t at = 0;
    while (at < size) {
        const std::uint8_t kind = data[at++];
        if ((kind & 3) == 0 && at + 3 <= size) {
            const unsigned index = data[at];
            unsigned length = data[at + 1] | (unsigned(data[at + 2]) << 8);
            at += 3;
            length = std::min<unsigned>(length, strong::chunkSize);
            const bool last = (kind & 4) != 0;
            const std::string plain = chunkPattern(index).substr(0, length);
            container += sealChunk(index, last, plain);
            // In order, full unless the last, the last flagged and not empty unless alone.
            wellFormed = wellFormed && !ended && index == chunks &&
                         (last ? (length > 0 || chunks == 0) : length == strong::chunkSize);
            ended = ended || last;
            ++chunks;
            payload += plain;
        } else if ((kind & 3) == 1 && at < size) {
            const std::size_t wanted = data[at++];
            const std::size_t count = std::min(wanted, size - at);
            container.append(reinterpret_cast<const char*>(data + at), count);
            at += count;
            wellFormed = wellFormed && count == 0;
        } else {
            break;
        }
        if (chunks > 16) {
            break; // enough to reorder and to cross batches; more would only cost time
        }
    }
    wellFormed = wellFormed && ended;

    Sink sink;
    std::istringstream in(container);
    DecryptStatus status = statusError;
    try {
        status = veilnote::decryptStream(in, sink, password);
    } catch (const veilnote::ContainerError&) {
        status = statusError;
    }
    if (wellFormed != (status == statusOk)) {
        fault(wellFormed ? "a well-formed container was refused" : "a damaged one was accepted");
    }
    if (wellFormed ? sink.bytes != payload
                   : sink.bytes.size() % strong::chunkSize != 0 ||
                         payload.compare(0, sink.bytes.size(), sink.bytes) != 0) {
        fault("unverified bytes came out");
    }

    // The buffer interface agrees.
    std::int32_t bufferStatus = statusMismatch;
    std::size_t length = 0;
    unsigned char* plain =
        decryptFromBuffer(reinterpret_cast<const unsigned char*>(container.data()),
                          container.size(), password, &bufferStatus, &length);
    if ((bufferStatus == statusOk) != wellFormed ||
        (plain != nullptr && std::string(reinterpret_cast<char*>(plain), length) != payload)) {
        fault("the buffer interface disagrees");
    }
    if (bufferStatus != status) {
        fault("the buffer and the stream interface disagree on the verdict");
    }
    // Past a header that verified, damage is told as such, with how much of the text checked out.
    if (!wellFormed && (status != statusDamaged || length != sink.bytes.size())) {
        fault("damage after a verified header is not reported with the intact length");
    }
    std::free(plain);
    return 0;
}
