/*
 * Computes SHA-256 over data added in pieces, or over one block through of(). Errors are
 * remembered instead of thrown: after a failed step add() does nothing, and finish() returns an
 * empty optional.
 */
#include "veilnote/core/digest.h"

#include <openssl/evp.h>

namespace veilnote {

struct Sha256Sum::Context {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    bool started = false;
    // Reads context, which must therefore stay declared above it.
    bool failed = context == nullptr;
    Context() = default;
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    ~Context() { EVP_MD_CTX_free(context); }
};

Sha256Sum::Sha256Sum() : context_(std::make_unique<Context>()) {}
Sha256Sum::~Sha256Sum() = default;

void Sha256Sum::add(const void* data, std::size_t size) noexcept {
    Context& c = *context_;
    if (c.failed) {
        return;
    }
    if (!c.started) {
        c.started = true;
        c.failed = EVP_DigestInit_ex(c.context, EVP_sha256(), nullptr) != 1;
    }
    c.failed = c.failed || EVP_DigestUpdate(c.context, data, size) != 1;
}

std::optional<Sha256Digest> Sha256Sum::finish() noexcept {
    Context& c = *context_;
    // Nothing was added: starting the hash here yields the digest of empty input.
    if (!c.started) {
        add(nullptr, 0);
    }
    Sha256Digest digest{};
    const bool ok = !c.failed && EVP_DigestFinal_ex(c.context, digest.data(), nullptr) == 1;
    // Makes the object ready for a new sum. A hashing error is forgotten, but a context that could
    // not be allocated keeps it failed.
    c.started = false;
    c.failed = c.context == nullptr;
    return ok ? std::optional(digest) : std::nullopt;
}

std::optional<Sha256Digest> Sha256Sum::of(const void* data, std::size_t size) noexcept {
    Sha256Digest digest{};
    return EVP_Digest(data, size, digest.data(), nullptr, EVP_sha256(), nullptr) == 1
               ? std::optional(digest)
               : std::nullopt;
}

} // namespace veilnote
