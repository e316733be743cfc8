// Storage for secrets that is wiped before it is given back.
#pragma once

#include <openssl/crypto.h>

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

namespace veilnote {

// An allocator that overwrites every block with OPENSSL_cleanse before releasing it, so a vector
// of secret bytes leaves nothing behind, not even in the blocks it outgrew.
template <class T> struct CleansingAllocator {
    using value_type = T;

    CleansingAllocator() noexcept = default;
    template <class U> CleansingAllocator(const CleansingAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) { return std::allocator<T>{}.allocate(n); }
    void deallocate(T* p, std::size_t n) noexcept {
        OPENSSL_cleanse(p, n * sizeof(T));
        std::allocator<T>{}.deallocate(p, n);
    }

    template <class U> bool operator==(const CleansingAllocator<U>&) const noexcept { return true; }
};

using SecureBytes = std::vector<unsigned char, CleansingAllocator<unsigned char>>;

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
