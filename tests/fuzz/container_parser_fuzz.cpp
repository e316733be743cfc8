// The inner layout of a container, reached directly: the fuzzer's bytes are the decrypted
// stream (bodyLength, count byte, filler, body, digest and anything after), encrypted here with
// plain OpenSSL under the key the engine derives for a fixed password and salt. The buffer
// interface and the stream interface with a caller's sink must agree on every input, and an
// accepted container must give exactly its body's payload.
//
// Input: one byte of settings, then the inner plaintext.
//   bit 0     version 4 (no padding; the plaintext is filled up to whole blocks) or 5 (PKCS #7)
//   bit 1     the right digest is written after the body bodyLength names, when it lies inside
//   bits 2-7  the body length from which the digest is computed on a second thread: 0, 64 or
//             5000 bytes for the values 1, 2 and 3 in the buffer interface, and for 4, 5 and 6
//             in the stream interface; never for the others. The interface without threads is
//             then the reference for the one with them. Each thread's job costs a fuzzing build
//             about a tenth of a millisecond in wake-ups, so most inputs do without.
#include "container_format.h"
#include "veilnote/core/engine_tuning.h"
#include "veilnote/core/secret_buffer.h"
#include "veilnote/core/secret_stream.h"

#include <openssl/evp.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

constexpr const char* password = "fuzz";
constexpr std::array<unsigned char, veilnote::format::saltSize> salt = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "container_parser_fuzz: %s\n", what);
    std::abort();
}

// The key and IV the engine derives for the fixed password and salt, by OpenSSL directly.
const std::array<unsigned char, 48>& keyMaterial() {
    static const std::array<unsigned char, 48> km = [] {
        std::array<unsigned char, 48> out{};
        if (PKCS5_PBKDF2_HMAC_SHA1(password, 4, salt.data(), static_cast<int>(salt.size()),
                                   veilnote::format::pbkdf2Iterations, 48, out.data()) != 1) {
            fault("PBKDF2");
        }
        return out;
    }();
    return km;
}

Bytes seal(std::uint8_t version, const Bytes& inner) {
    static EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    const auto& km = keyMaterial();
    const bool padded = version == 5;
    if (EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, km.data(), km.data() + 32) != 1) {
        fault("cipher");
    }
    EVP_CIPHER_CTX_set_padding(ctx, padded ? 1 : 0);
    Bytes out(2 + salt.size() + inner.size() + 16);
    out[0] = version;
    out[1] = 0;
    std::memcpy(out.data() + 2, salt.data(), salt.size());
    int n1 = 0;
    int n2 = 0;
    unsigned char* ct = out.data() + 2 + salt.size();
    if (EVP_EncryptUpdate(ctx, ct, &n1, inner.data(), static_cast<int>(inner.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx, ct + n1, &n2) != 1) {
        fault("encrypt");
    }
    out.resize(2 + salt.size() + static_cast<std::size_t>(n1 + n2));
    return out;
}

std::int64_t bodyLengthOf(const Bytes& inner) {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) {
        value |= static_cast<std::uint64_t>(inner[static_cast<std::size_t>(i)]) << (8 * i);
    }
    return static_cast<std::int64_t>(value);
}

// Writes SHA-256 of the body right after it, when bodyLength names a body inside the input.
void writeDigest(Bytes& inner) {
    if (inner.size() < 8) {
        return;
    }
    const std::int64_t length = bodyLengthOf(inner);
    if (length < 0 || static_cast<std::uint64_t>(length) > inner.size() - 8) {
        return;
    }
    const std::size_t end = 8 + static_cast<std::size_t>(length);
    if (inner.size() < end + 32) {
        inner.resize(end + 32);
    }
    unsigned int n = 0;
    EVP_Digest(inner.data() + 8, static_cast<std::size_t>(length), inner.data() + end, &n,
               EVP_sha256(), nullptr);
}

// The payload of an accepted container: the body after its count byte and filler.
Bytes expectedPayload(const Bytes& inner) {
    const auto length = static_cast<std::size_t>(bodyLengthOf(inner));
    const std::size_t skip = 8 + 1 + inner[8];
    return Bytes(inner.begin() + static_cast<std::ptrdiff_t>(skip),
                 inner.begin() + static_cast<std::ptrdiff_t>(8 + length));
}

class CollectingSink final : public veilnote::PayloadSink {
public:
    void write(const unsigned char* data, std::size_t size) override {
        bytes.insert(bytes.end(), data, data + size);
    }
    Bytes bytes;
};

constexpr std::uint64_t never = ~std::uint64_t{0};

enum class Interface { buffer, stream };

std::uint64_t thresholdFor(std::uint8_t settings, Interface interface) {
    const unsigned value = settings >> 2;
    const unsigned first = interface == Interface::buffer ? 1 : 4;
    if (value < first || value >= first + 3) {
        return never;
    }
    constexpr std::array<std::uint64_t, 3> thresholds = {0, 64, 5000};
    return thresholds[value - first];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::uint8_t settings = data[0];
    const std::uint8_t version = (settings & 1) != 0 ? 4 : 5;
    Bytes inner(data + 1, data + size);
    if ((settings & 2) != 0) {
        writeDigest(inner);
    }
    if (version == 4) {
        inner.resize((inner.size() + 15) / 16 * 16, 0xEE);
    }
    const Bytes container = seal(version, inner);

    std::int32_t bufferStatus = statusMismatch;
    std::size_t length = 0;
    veilnote::tuning::setParallelHashThreshold(thresholdFor(settings, Interface::buffer));
    unsigned char* plain =
        decryptFromBuffer(container.data(), container.size(), password, &bufferStatus, &length);
    const std::unique_ptr<unsigned char, decltype(&std::free)> owned(plain, &std::free);

    std::int32_t streamStatus = statusError;
    CollectingSink sink;
    veilnote::tuning::setParallelHashThreshold(thresholdFor(settings, Interface::stream));
    try {
        std::istringstream in(std::string(container.begin(), container.end()));
        streamStatus = veilnote::decryptStream(in, sink, password);
    } catch (const std::exception&) {
        streamStatus = statusError;
    }

    if (bufferStatus != streamStatus) {
        fault("the buffer and the stream interface disagree on the verdict");
    }
    if ((plain != nullptr) != (bufferStatus == statusOk)) {
        fault("a result without acceptance, or acceptance without a result");
    }
    if (bufferStatus == statusOk) {
        const Bytes payload = expectedPayload(inner);
        if (length != payload.size() ||
            (length > 0 && std::memcmp(plain, payload.data(), length) != 0)) {
            fault("the buffer interface's payload is not the body's");
        }
        if (sink.bytes != payload) {
            fault("the stream interface's payload is not the body's");
        }
    }
    return 0;
}
