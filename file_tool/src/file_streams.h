// Stream buffers between files and the engine: large reads and writes, progress, cancellation,
// and errors that are kept for the caller instead of being lost inside the streams.
#pragma once

#include "veilnote/core/secret_stream.h"
#include "veilnote/file_tool/file_tool.h"
#include "veilnote/os/output_file.h"

#include "veilnote/core/digest.h"
#include "veilnote/core/wipe.h"

#include <QFileDevice>

#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <streambuf>
#include <vector>

namespace veilnote {

inline constexpr std::size_t fileChunkSize = std::size_t{256} * 1024;

// A file read twice (checked whole, then decrypted to where nothing can be taken back) must give
// the second pass exactly what the first one checked. The first pass keeps a digest of each
// piece it read; the second reads each piece whole and hands none of it on before its digest
// matches, so another program that changes the file between the passes changes nothing that
// goes out.
class PieceDigests {
public:
    static constexpr std::size_t pieceSize = std::size_t{1} << 20;

    // The first pass: what it read, in order.
    void record(const char* data, std::size_t size) {
        while (size > 0) {
            const std::size_t take = std::min(size, pieceSize - pending_);
            hash_.add(data, take);
            pending_ += take;
            data += take;
            size -= take;
            if (pending_ == pieceSize) {
                closePiece();
            }
        }
    }
    // The first pass has ended: a last piece shorter than the others is closed too.
    void finish() {
        if (pending_ > 0) {
            closePiece();
        }
    }

    std::size_t count() const { return lengths_.size(); }
    std::size_t length(std::size_t piece) const { return lengths_[piece]; }
    // A piece whose digest could not be made matches nothing: the run fails, loudly.
    bool matches(std::size_t piece, const char* data, std::size_t size) const {
        if (piece >= count() || size != lengths_[piece] || !digests_[piece]) {
            return false;
        }
        return Sha256Sum::of(data, size) == digests_[piece];
    }

private:
    void closePiece() {
        digests_.push_back(hash_.finish());
        lengths_.push_back(pending_);
        pending_ = 0;
    }

    Sha256Sum hash_;
    std::size_t pending_ = 0;
    std::vector<std::optional<Sha256Digest>> digests_;
    std::vector<std::size_t> lengths_;
};

// Reads a file in large chunks. A read error or a cancel request ends the input early; the
// caller looks at failed() and cancelled() before trusting what the engine concluded.
class FileInputBuffer final : public std::streambuf {
public:
    FileInputBuffer(QFileDevice& file, FileToolProgress* progress)
        : file_(file), progress_(progress) {}
    ~FileInputBuffer() override { wipe(buffer_.data(), buffer_.size()); }

    bool failed() const { return failed_; }
    // The input was cut short by a cancel request.
    bool cancelled() const { return cancelled_; }
    // A cancel was requested, whether or not a read has seen it yet.
    bool cancelRequested() const {
        return progress_ != nullptr && progress_->cancelRequested.load(std::memory_order_relaxed);
    }
    // The second pass met a piece the first did not read so (checkAgainstFirstPass).
    bool changed() const { return changed_; }

    // From now on, keeps a digest of each piece read (PieceDigests).
    void recordPieces() { recording_ = true; }

    // Back to the start of the file, for a second pass over it.
    bool rewind() {
        setg(nullptr, nullptr, nullptr);
        return file_.seek(0);
    }

    // After rewind: hands on only pieces that match what the first pass read.
    void checkAgainstFirstPass() {
        digests_.finish();
        recording_ = false;
        checking_ = true;
        piece_.clear();
        nextPiece_ = 0;
        pieceAt_ = 0;
    }

protected:
    int_type underflow() override {
        const qint64 n = readFile(buffer_.data(), static_cast<qint64>(buffer_.size()));
        if (n <= 0) {
            return traits_type::eof();
        }
        setg(buffer_.data(), buffer_.data(), buffer_.data() + n);
        return traits_type::to_int_type(buffer_[0]);
    }

    // A large read goes from the file straight to where the engine wants it, without passing
    // through the buffer: one copy of every byte fewer.
    std::streamsize xsgetn(char* into, std::streamsize size) override {
        std::streamsize done = std::min<std::streamsize>(size, egptr() - gptr());
        if (done > 0) {
            std::memcpy(into, gptr(), static_cast<std::size_t>(done));
            gbump(static_cast<int>(done));
        }
        while (size - done >= static_cast<std::streamsize>(buffer_.size())) {
            const qint64 n = readFile(into + done, size - done);
            if (n <= 0) {
                return done;
            }
            done += n;
        }
        return done < size ? done + std::streambuf::xsgetn(into + done, size - done) : done;
    }

private:
    // Up to `size` bytes off the file; 0 at its end, on a cancel request or on an error.
    qint64 readFile(char* into, qint64 size) {
        if (progress_ != nullptr && progress_->cancelRequested.load(std::memory_order_relaxed)) {
            cancelled_ = true;
            return 0;
        }
        if (checking_) {
            return readChecked(into, size);
        }
        const qint64 n = file_.read(into, size);
        if (n < 0) {
            failed_ = true;
            return 0;
        }
        if (n > 0) {
            if (recording_) {
                digests_.record(into, static_cast<std::size_t>(n));
            }
            countRead(n);
        }
        return n;
    }

    // From the piece in hand, read whole and found as the first pass read it.
    qint64 readChecked(char* into, qint64 size) {
        if (pieceAt_ == piece_.size()) {
            if (nextPiece_ == digests_.count()) {
                return 0; // all the first pass read, and only that
            }
            piece_.resize(digests_.length(nextPiece_));
            qint64 got = 0;
            while (got < static_cast<qint64>(piece_.size())) {
                const qint64 n =
                    file_.read(piece_.data() + got, static_cast<qint64>(piece_.size()) - got);
                if (n < 0) {
                    failed_ = true;
                    return 0;
                }
                if (n == 0) {
                    break;
                }
                got += n;
            }
            if (!digests_.matches(nextPiece_, piece_.data(), static_cast<std::size_t>(got))) {
                changed_ = true;
                piece_.clear();
                return 0;
            }
            ++nextPiece_;
            pieceAt_ = 0;
            countRead(got);
        }
        const auto n =
            static_cast<qint64>(std::min(static_cast<std::size_t>(size), piece_.size() - pieceAt_));
        std::memcpy(into, piece_.data() + pieceAt_, static_cast<std::size_t>(n));
        pieceAt_ += static_cast<std::size_t>(n);
        return n;
    }

    void countRead(qint64 n) {
        if (progress_ != nullptr) {
            progress_->bytesRead.fetch_add(static_cast<std::uint64_t>(n),
                                           std::memory_order_relaxed);
        }
    }

    QFileDevice& file_;
    FileToolProgress* progress_;
    std::vector<char> buffer_ = std::vector<char>(fileChunkSize);
    bool failed_ = false;
    bool cancelled_ = false;
    bool changed_ = false;
    bool recording_ = false;
    bool checking_ = false;
    PieceDigests digests_;
    std::vector<char> piece_;   // the piece being handed on, checked
    std::size_t pieceAt_ = 0;   // how much of it has been
    std::size_t nextPiece_ = 0; // the first pass's piece to read next
};

// Says that the key is ready, once bytes made with it come out.
inline void noteKeyReady(FileToolProgress* progress) {
    if (progress != nullptr) {
        progress->keyReady.store(true, std::memory_order_relaxed);
    }
}

// Collects output into large writes to a descriptor. Used as the engine's output stream when
// encrypting and as its payload sink when decrypting; the buffer is wiped, since it may hold
// plaintext. A refused write is kept (as errno) for the caller.
class FileOutputBuffer final : public std::streambuf, public PayloadSink {
public:
    // `progress` learns that the key is ready from the first byte that goes out: a container's
    // header is written once its key is derived, a payload once its first chunk is opened.
    explicit FileOutputBuffer(int fd, FileToolProgress* progress = nullptr)
        : fd_(fd), progress_(progress) {
        setp(buffer_.data(), buffer_.data() + buffer_.size());
    }
    FileOutputBuffer(const FileOutputBuffer&) = delete;
    FileOutputBuffer& operator=(const FileOutputBuffer&) = delete;
    ~FileOutputBuffer() override { wipe(buffer_.data(), buffer_.size()); }

    bool failed() const { return error_ != 0; }
    int error() const { return error_; }

    // Writes out what is buffered; false when the descriptor refused it.
    bool drain() {
        const auto pending = static_cast<std::size_t>(pptr() - pbase());
        if (pending > 0 && error_ == 0) {
            error_ = os::writeAll(fd_, pbase(), pending);
            if (error_ == 0) {
                startWriteback(static_cast<off_t>(pending));
            }
        }
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        return error_ == 0;
    }

    void write(const unsigned char* data, std::size_t size) override {
        if (sputn(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size)) !=
            static_cast<std::streamsize>(size)) {
            throw ContainerError(ContainerFault::writeFailed);
        }
    }

protected:
    int_type overflow(int_type ch) override {
        noteKeyReady(progress_);
        if (!drain()) {
            return traits_type::eof();
        }
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(ch);
            pbump(1);
        }
        return traits_type::not_eof(ch);
    }
    int sync() override { return drain() ? 0 : -1; }

    // A large write goes to the descriptor straight from the caller's bytes.
    std::streamsize xsputn(const char* data, std::streamsize size) override {
        noteKeyReady(progress_);
        if (size < static_cast<std::streamsize>(buffer_.size())) {
            return std::streambuf::xsputn(data, size);
        }
        if (!drain()) {
            return 0;
        }
        error_ = os::writeAll(fd_, data, static_cast<std::size_t>(size));
        if (error_ != 0) {
            return 0;
        }
        startWriteback(static_cast<off_t>(size));
        return size;
    }

private:
    // Asks the kernel to start putting what was just written on disk, without waiting for it:
    // the disk then works while the engine does, and the flush to disk when the file is
    // committed finds little left to do. Only a hint; devices and pipes ignore it.
    void startWriteback(off_t length) {
        written_ += length;
        if (written_ - writebackFrom_ < writebackStride) {
            return;
        }
        (void)::sync_file_range(fd_, writebackFrom_, written_ - writebackFrom_,
                                SYNC_FILE_RANGE_WRITE);
        writebackFrom_ = written_;
    }

    int fd_;
    FileToolProgress* progress_;
    std::vector<char> buffer_ = std::vector<char>(fileChunkSize);
    off_t written_ = 0;
    off_t writebackFrom_ = 0; // the start of what has not been handed to writeback yet
    static constexpr off_t writebackStride = off_t{8} << 20;
    int error_ = 0;
};

// Takes a payload and keeps nothing: the first pass over a container, which only verifies it.
class DiscardingSink final : public PayloadSink {
public:
    void write(const unsigned char*, std::size_t) override {}
};

} // namespace veilnote
