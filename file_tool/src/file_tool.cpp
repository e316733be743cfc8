#include "veilnote/file_tool/file_tool.h"

#include "file_streams.h"
#include "utf8_validator.h"
#include "veilnote/document/decrypt_outcomes.h"
#include "veilnote/document/regular_file.h"
#include "veilnote/document/secret_text.h"
#include "veilnote/os/file_stamp.h"
#include "veilnote/os/system_memory.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <istream>
#include <ostream>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace veilnote {
namespace {

constexpr QLatin1StringView containerExtension(".sdat");

FileToolOutcome outcome(FileToolOutcome::Kind kind, QString detail = {}) {
    return {kind, std::move(detail)};
}

bool samePath(const QString& a, const QString& b) {
    const QFileInfo first(a);
    const QFileInfo second(b);
    if (first.exists() && second.exists()) {
        return first.canonicalFilePath() == second.canonicalFilePath();
    }
    return first.absoluteFilePath() == second.absoluteFilePath();
}

// The input opened for streaming, or why it cannot be.
std::optional<FileToolOutcome> openInput(QFile& file, FileToolProgress* progress) {
    if (const os::FileFault fault =
            openRegularFile(file, QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        FileToolOutcome refused = outcome(FileToolOutcome::inputUnreadable);
        refused.fault = fault;
        return refused;
    }
    if (progress != nullptr) {
        progress->totalBytes = static_cast<std::uint64_t>(file.size());
    }
    return std::nullopt;
}

FileToolOutcome outputFailure(const os::FileFault& fault) {
    FileToolOutcome failed =
        outcome(fault.kind == os::FileFault::exists ? FileToolOutcome::outputExists
                                                    : FileToolOutcome::outputUnwritable);
    failed.fault = fault;
    return failed;
}

// A read that failed after the input opened: the file tells why in words of its own.
FileToolOutcome readFailure(const QFile& input) {
    FileToolOutcome failed = outcome(FileToolOutcome::inputUnreadable, input.errorString());
    failed.fault = os::FileFault::fromErrno(EIO);
    return failed;
}

// Writing failed: the system numbers why.
FileToolOutcome writeFailure(int error) {
    FileToolOutcome failed = outcome(FileToolOutcome::outputUnwritable);
    failed.fault = os::FileFault::fromErrno(error);
    return failed;
}

// What ended an operation early, from the streams' point of view; nothing when they did not.
std::optional<FileToolOutcome> streamFailure(const QFile& input, const FileInputBuffer& in,
                                             const FileOutputBuffer& out) {
    // A cancel that stopped the key's derivation ends the operation as surely as one that
    // stopped its reading.
    if (in.cancelled() || in.cancelRequested()) {
        return outcome(FileToolOutcome::cancelled);
    }
    if (in.failed()) {
        return readFailure(input);
    }
    if (out.failed()) {
        return writeFailure(out.error());
    }
    return std::nullopt;
}

// The result of a finished pass, streams first: a cut-off input or a refused output explains
// whatever the engine concluded from it.
FileToolOutcome settle(const QFile& input, const FileInputBuffer& in, FileOutputBuffer& out,
                       const FileToolOutcome& result) {
    if (auto failure = streamFailure(input, in, out)) {
        return *failure;
    }
    if (!result.succeeded()) {
        return result;
    }
    if (!out.drain()) {
        return writeFailure(out.error());
    }
    return result;
}

// Passes the payload on, counting it: how much verified before any damage.
class CountingSink final : public PayloadSink {
public:
    explicit CountingSink(PayloadSink& to) : to_(to) {}
    void write(const unsigned char* data, std::size_t size) override {
        to_.write(data, size);
        count += size;
    }
    std::uint64_t count = 0;

private:
    PayloadSink& to_;
};

// What a pass over the container opens it with: the password, and where the version 6 key
// derived from it is kept for a second pass; or that key, which derives nothing.
struct Opener {
    const Utf8Secret& password;
    OwnedHeldKey* keep = nullptr;
    const HeldKey* key = nullptr;
};

// One pass of the engine over the container, as an outcome.
FileToolOutcome decryptOnce(FileInputBuffer& in, PayloadSink& sink, const Opener& opener) {
    std::istream container(&in);
    CountingSink counted(sink);
    const std::string_view password(opener.password.c_str());
    try {
        const DecryptStatus status =
            opener.key != nullptr ? decryptStreamWithKey(container, counted, *opener.key)
            : opener.keep != nullptr
                ? decryptStreamKeepingKey(container, counted, password, *opener.keep)
                : decryptStream(container, counted, password);
        FileToolOutcome result = outcome(outcomeForStatus(status));
        result.intactBytes = counted.count;
        return result;
    } catch (const std::exception&) {
        return outcome(outcomeForStatus(statusError));
    }
}

// Checks that a payload is text, holding none of it.
class TextCheck final : public PayloadSink {
public:
    explicit TextCheck(FileToolProgress* progress) : progress_(progress) {}
    void write(const unsigned char* data, std::size_t size) override {
        noteKeyReady(progress_);
        utf8_.feed(data, size);
    }
    bool isText() const { return utf8_.complete(); }

private:
    FileToolProgress* progress_;
    Utf8Validator utf8_;
};

// Decrypts to an output that cannot be taken back (a pipe, a device, standard output): a first
// pass checks the whole container (and, for documents, that it holds text) and writes nothing;
// only a container that passed is decrypted again into the output, from pieces found as the
// first pass read them (PieceDigests), so nothing it did not check goes out. Should the second
// pass see anything else, the file changed in between, and that is said loudly. A version 6
// key is derived once: the first pass keeps it (in its locked page) for the second.
FileToolOutcome decryptVerified(QFile& file, FileInputBuffer& in, PayloadSink& output,
                                const Utf8Secret& password, bool textOnly,
                                FileToolProgress* progress) {
    if (progress != nullptr) {
        progress->totalBytes = 2 * static_cast<std::uint64_t>(file.size());
    }
    const os::FileStamp before = os::FileStamp::of(file.handle());
    TextCheck check(progress);
    in.recordPieces();
    OwnedHeldKey key;
    FileToolOutcome verdict = decryptOnce(in, check, {password, &key});
    if (!verdict.succeeded() || in.failed() || in.cancelled()) {
        return verdict;
    }
    if (textOnly && !check.isText()) {
        return outcome(FileToolOutcome::notText);
    }
    if (!in.rewind()) {
        return readFailure(file);
    }
    in.checkAgainstFirstPass();
    FileToolOutcome written = decryptOnce(in, output, {password, nullptr, key.get()});
    if (in.failed() || in.cancelled()) {
        return written;
    }
    if (in.changed() || !written.succeeded() || !(os::FileStamp::of(file.handle()) == before)) {
        return outcome(
            FileToolOutcome::inputChanged,
            QStringLiteral("the file changed while it was read; the output is incomplete"));
    }
    return written;
}

// The start of the container, read without moving the offset the operation reads from.
struct ContainerStart {
    explicit ContainerStart(const QFile& input) {
        const ssize_t got = ::pread(input.handle(), bytes, sizeof bytes, 0);
        size = got > 0 ? static_cast<std::size_t>(got) : 0;
    }
    unsigned char bytes[containerHeaderBytes] = {};
    std::size_t size = 0;
};

// Whether the file holds a container of the stronger format.
bool isStrongContainer(const QFile& input) {
    const ContainerStart start(input);
    const auto header = describeContainer(start.bytes, start.size);
    return header && header->strong;
}

// A key that asks more than is derived unasked, when that is not allowed.
std::optional<FileToolOutcome> refusedCost(const QFile& input, CostlyKeys costly) {
    if (costly == CostlyKeys::allowed) {
        return std::nullopt;
    }
    const ContainerStart start(input);
    const auto cost = costNeedingConsent(start.bytes, start.size, os::availableMemoryKiB());
    if (!cost) {
        return std::nullopt;
    }
    FileToolOutcome refused(FileToolOutcome::costlyKey);
    refused.cost = *cost;
    return refused;
}

// What an operation writes: a container (encrypting) or what was in one (decrypting).
struct Writing {
    os::Contents contents;
    CostlyKeys costly;
};

template <class Operation>
FileToolOutcome runFileOperation(const QString& inputPath, const QString& outputPath,
                                 FileToolProgress* progress, os::ExistingOutput existing,
                                 Writing writing, Operation operation) {
    if (samePath(inputPath, outputPath)) {
        return outcome(FileToolOutcome::outputIsInput);
    }
    QFile input(inputPath);
    if (auto refused = openInput(input, progress)) {
        return *refused;
    }
    if (auto refused = refusedCost(input, writing.costly)) {
        return *refused;
    }
    // Whatever is not committed below is thrown away when `output` goes.
    os::OutputFile output(QFile::encodeName(outputPath).toStdString(), existing, os::Readers::usual,
                          writing.contents);
    if (const os::FileFault error = output.open()) {
        return outputFailure(error);
    }
    FileInputBuffer in(input, progress);
    FileOutputBuffer out(output.descriptor(), progress);
    FileToolOutcome result =
        settle(input, in, out, operation(input, in, out, output.writesInPlace()));
    if (!result.succeeded()) {
        return result;
    }
    if (const os::FileFault error = output.commit()) {
        return outputFailure(error);
    }
    return result;
}

} // namespace

QString encryptedPathFor(const QString& input) {
    return input + containerExtension;
}

std::optional<QString> decryptedPathFor(const QString& input) {
    const QFileInfo info(input);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // ".sdat" alone is a hidden file's name, not an extension.
    if (dot <= 0) {
        return std::nullopt;
    }
    return input.left(input.size() - (name.size() - dot));
}

FileToolOutcome encryptFileTo(const QString& inputPath, const QString& outputPath,
                              const QString& password, FileToolProgress* progress,
                              os::ExistingOutput existing,
                              const std::optional<StrongFormat>& strong) {
    return runFileOperation(
        inputPath, outputPath, progress, existing,
        Writing{os::Contents::ciphertext, CostlyKeys::allowed},
        [&](QFile& input, FileInputBuffer& in, FileOutputBuffer& out, bool) {
            const Utf8Secret key(password);
            std::istream plain(&in);
            std::ostream container(&out);
            const auto length = static_cast<std::uint64_t>(input.size());
            try {
                if (strong) {
                    encryptStreamStrong(plain, length, container, std::string_view(key.c_str()),
                                        *strong);
                } else {
                    encryptStream(plain, length, container, std::string_view(key.c_str()));
                }
            } catch (const std::exception& error) {
                return outcome(FileToolOutcome::encryptionFailed, QString::fromUtf8(error.what()));
            }
            return outcome(FileToolOutcome::written);
        });
}

FileToolOutcome decryptFileTo(const QString& inputPath, const QString& outputPath,
                              const QString& password, FileToolProgress* progress,
                              os::ExistingOutput existing, CostlyKeys costly) {
    return runFileOperation(
        inputPath, outputPath, progress, existing, Writing{os::Contents::plaintext, costly},
        [&](QFile& input, FileInputBuffer& in, FileOutputBuffer& out, bool inPlace) {
            const Utf8Secret secret(password);
            // A file is put in place only once complete, so one pass suffices for it.
            if (!inPlace) {
                return decryptOnce(in, out, {secret});
            }
            // The stronger format lets out only verified chunks: one pass, and those before a
            // damage go out too (the outcome still says it is damaged).
            if (isStrongContainer(input)) {
                FileToolOutcome result = decryptOnce(in, out, {secret});
                (void)out.drain(); // a refusal shows in the outcome the streams give
                return result;
            }
            return decryptVerified(input, in, out, secret, false, progress);
        });
}

FileToolOutcome writeDocumentText(const QString& inputPath, int outputFd, const QString& password,
                                  CostlyKeys costly) {
    QFile input(inputPath);
    if (auto refused = openInput(input, nullptr)) {
        return *refused;
    }
    if (auto refused = refusedCost(input, costly)) {
        return *refused;
    }
    FileInputBuffer in(input, nullptr);
    FileOutputBuffer out(outputFd);
    const Utf8Secret secret(password);
    return settle(input, in, out, decryptVerified(input, in, out, secret, true, nullptr));
}

} // namespace veilnote
