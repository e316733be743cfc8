// Short-lived byte copies of secrets, wiped when they go out of scope.
#pragma once

#include "veilnote/core/wipe.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdlib>

namespace veilnote {

// The UTF-8 bytes of a password or a text, zero-terminated, for the buffer interface.
class Utf8Secret {
public:
    explicit Utf8Secret(QStringView text) : bytes_(text.toUtf8()) {}
    Utf8Secret(const Utf8Secret&) = delete;
    Utf8Secret& operator=(const Utf8Secret&) = delete;
    ~Utf8Secret() { wipe(bytes_.data(), static_cast<std::size_t>(bytes_.size())); }

    const char* c_str() const { return bytes_.constData(); }
    const unsigned char* data() const {
        return reinterpret_cast<const unsigned char*>(bytes_.constData());
    }
    std::size_t size() const { return static_cast<std::size_t>(bytes_.size()); }

private:
    QByteArray bytes_;
};

// A block returned by the buffer interface: wiped and released with free.
class ResultBlock {
public:
    ResultBlock(unsigned char* block, std::size_t size) : block_(block), size_(size) {}
    ResultBlock(const ResultBlock&) = delete;
    ResultBlock& operator=(const ResultBlock&) = delete;
    ~ResultBlock() {
        if (block_ != nullptr) {
            wipe(block_, size_);
            std::free(block_);
        }
    }

    const unsigned char* data() const { return block_; }
    std::size_t size() const { return size_; }
    explicit operator bool() const { return block_ != nullptr; }

private:
    unsigned char* block_;
    std::size_t size_;
};

} // namespace veilnote
