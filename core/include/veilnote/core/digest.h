// SHA-256, for code outside the core, which does not see the cryptography library: telling that
// bytes read twice are the same bytes.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>

namespace veilnote {

using Sha256Digest = std::array<unsigned char, 32>;

class Sha256Sum {
public:
    Sha256Sum();
    ~Sha256Sum();
    Sha256Sum(const Sha256Sum&) = delete;
    Sha256Sum& operator=(const Sha256Sum&) = delete;

    void add(const void* data, std::size_t size) noexcept;
    // The digest of what was added since the last finish, which starts anew. Nothing when the
    // library failed (memory short), so that no failure passes for a digest.
    std::optional<Sha256Digest> finish() noexcept;

    static std::optional<Sha256Digest> of(const void* data, std::size_t size) noexcept;

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

} // namespace veilnote
