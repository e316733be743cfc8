// Storage for secrets that is wiped before it is given back.
#pragma once

#include <openssl/crypto.h>

#include <array>
#include <cstddef>

namespace veilnote {

// A fixed buffer for key material, digests and plaintext pieces, wiped when it goes out of scope.
template <std::size_t N> class CleansedArray {
public:
    CleansedArray() = default;
    CleansedArray(const CleansedArray&) = delete;
    CleansedArray& operator=(const CleansedArray&) = delete;
    ~CleansedArray() { OPENSSL_cleanse(bytes_.data(), bytes_.size()); }

    unsigned char* data() noexcept { return bytes_.data(); }
    const unsigned char* data() const noexcept { return bytes_.data(); }
    static constexpr std::size_t size() noexcept { return N; }
    unsigned char& operator[](std::size_t i) noexcept { return bytes_[i]; }
    const unsigned char& operator[](std::size_t i) const noexcept { return bytes_[i]; }

private:
    std::array<unsigned char, N> bytes_{};
};

} // namespace veilnote
