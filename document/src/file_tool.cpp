/*
 * Encrypts or decrypts one file into another as a stream, and reports the result as a kind with an
 * optional detail. Both directions share one sequence: refuse equal paths, open the input, open
 * the output, run the cipher between two stream buffers, look at the streams before the cipher's
 * own verdict, and commit last. An output that is a file therefore takes its target name only
 * after everything succeeded; one written directly may already hold part of the result when an
 * operation fails.
 */
#include "veilnote/document/file_tool.h"

#include "file_streams.h"
#include "regular_file.h"
#include "secret_text.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <istream>
#include <memory>
#include <ostream>
#include <string_view>

namespace veilnote {
namespace {

constexpr QLatin1StringView containerExtension(".sdat");

FileToolOutcome outcome(FileToolOutcome::Kind kind, QString detail = {}) {
    return {kind, std::move(detail)};
}

// Canonical paths resolve symbolic links, so a link to the input counts as the input. They are
// empty for a name that does not exist, which would make two missing files look equal; in that
// case the absolute paths are compared as text.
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
    switch (openRegularFile(file, QIODevice::ReadOnly | QIODevice::Unbuffered)) {
    case OpenRefusal::none:
        break;
    case OpenRefusal::noSuchFile:
        return outcome(FileToolOutcome::inputUnreadable, QStringLiteral("no such file"));
    case OpenRefusal::notRegularFile:
        return outcome(FileToolOutcome::inputUnreadable, QStringLiteral("not a regular file"));
    case OpenRefusal::openFailed:
        return outcome(FileToolOutcome::inputUnreadable, file.errorString());
    }
    // The file is open from here on. Its size is read once, as the total that progress is measured
    // against.
    if (progress != nullptr) {
        progress->totalBytes = static_cast<std::uint64_t>(file.size());
    }
    return std::nullopt;
}

// Where the result goes. A file (or a name not taken yet) is written beside the target and
// renamed over it only once complete. A device or a pipe (/dev/null, /dev/stdout) cannot be
// replaced that way, and must not be: it is written directly.
class OutputTarget {
public:
    explicit OutputTarget(const QString& path) {
        const QFileInfo info(path);
        // A folder is left to QSaveFile, whose open refuses it, instead of being taken for a
        // device.
        if (info.exists() && !info.isFile() && !info.isDir()) {
            direct_ = std::make_unique<QFile>(path);
        } else {
            atomic_ = std::make_unique<QSaveFile>(path);
        }
    }

    // The constructor sets exactly one of the two pointers, so testing atomic_ settles which one
    // is in use.
    QFileDevice& device() { return atomic_ ? static_cast<QFileDevice&>(*atomic_) : *direct_; }
    bool open() { return device().open(QIODevice::WriteOnly); }
    QString errorString() const {
        return atomic_ ? atomic_->errorString() : direct_->errorString();
    }

    // Without a commit the temporary file goes and the target keeps its old content. Bytes already
    // sent to a device or pipe cannot be taken back, so nothing is done for those.
    void discard() {
        if (atomic_) {
            atomic_->cancelWriting();
        }
    }
    bool commit() { return atomic_ ? atomic_->commit() : direct_->flush(); }

private:
    std::unique_ptr<QSaveFile> atomic_;
    std::unique_ptr<QFile> direct_;
};

// What ended an operation early, from the streams' point of view; nothing when they did not.
std::optional<FileToolOutcome> streamFailure(const QFile& input, const FileInputBuffer& in,
                                             const OutputTarget& output,
                                             const FileOutputBuffer& out) {
    // Asked first, so that a cancelled run is reported as cancelled even if a stream failed too.
    if (in.cancelled()) {
        return outcome(FileToolOutcome::cancelled);
    }
    if (in.failed()) {
        return outcome(FileToolOutcome::inputUnreadable, input.errorString());
    }
    if (out.failed()) {
        return outcome(FileToolOutcome::outputUnwritable, output.errorString());
    }
    return std::nullopt;
}

// The order matters: drain empties the buffer into the device, flush empties the device, and only
// then may the commit rename the file. The error text is read before discard, since cancelWriting
// sets one of its own.
FileToolOutcome commit(OutputTarget& output, FileOutputBuffer& out) {
    if (!out.drain() || !output.device().flush()) {
        const QString reason = output.errorString();
        output.discard();
        return outcome(FileToolOutcome::outputUnwritable, reason);
    }
    if (!output.commit()) {
        return outcome(FileToolOutcome::outputUnwritable, output.errorString());
    }
    return outcome(FileToolOutcome::written);
}

template <class Operation>
FileToolOutcome runFileOperation(const QString& inputPath, const QString& outputPath,
                                 FileToolProgress* progress, Operation operation) {
    if (samePath(inputPath, outputPath)) {
        return outcome(FileToolOutcome::outputIsInput);
    }
    QFile input(inputPath);
    if (auto refused = openInput(input, progress)) {
        return *refused;
    }
    OutputTarget output(outputPath);
    if (!output.open()) {
        return outcome(FileToolOutcome::outputUnwritable, output.errorString());
    }
    FileInputBuffer in(input, progress);
    FileOutputBuffer out(output.device());
    const FileToolOutcome result = operation(input, in, out);
    // Asked before the result, because a failed read or write can surface in the operation as
    // damage or a failed encryption, while the stream knows the real cause.
    if (auto failure = streamFailure(input, in, output, out)) {
        output.discard();
        return *failure;
    }
    if (!result.succeeded()) {
        output.discard();
        return result;
    }
    return commit(output, out);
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
    // For "dir/a.txt.sdat" the name has 10 characters and its last dot is at 5, so the last 5
    // characters go and "dir/a.txt" is left. The dot is sought in the name alone, so one in a
    // folder's name does not count.
    return input.left(input.size() - (name.size() - dot));
}

FileToolOutcome encryptFileTo(const QString& inputPath, const QString& outputPath,
                              const QString& password, FileToolProgress* progress) {
    return runFileOperation(inputPath, outputPath, progress,
                            [&](QFile& input, FileInputBuffer& in, FileOutputBuffer& out) {
                                const Utf8Secret key(password);
                                std::istream plain(&in);
                                std::ostream container(&out);
                                try {
                                    // The length goes in ahead of the data, taken from the open
                                    // file.
                                    encryptStream(plain, static_cast<std::uint64_t>(input.size()),
                                                  container, std::string_view(key.c_str()));
                                } catch (const std::exception& error) {
                                    return outcome(FileToolOutcome::encryptionFailed,
                                                   QString::fromUtf8(error.what()));
                                }
                                // Means only that the cipher is done; runFileOperation still
                                // checks the streams and commits.
                                return outcome(FileToolOutcome::written);
                            });
}

FileToolOutcome decryptFileTo(const QString& inputPath, const QString& outputPath,
                              const QString& password, FileToolProgress* progress) {
    return runFileOperation(
        inputPath, outputPath, progress, [&](QFile&, FileInputBuffer& in, FileOutputBuffer& out) {
            const Utf8Secret key(password);
            std::istream container(&in);
            std::int32_t result = decryptMismatch;
            try {
                result = decryptStream(container, static_cast<PayloadSink&>(out),
                                       std::string_view(key.c_str()));
            } catch (const std::exception&) {
                // A throw is worded as damage, but a cancelled or failed stream still overrides
                // this in runFileOperation.
                return outcome(FileToolOutcome::damaged);
            }
            switch (result) {
            case decryptAccepted:
                return outcome(FileToolOutcome::written);
            case decryptTooOld:
                return outcome(FileToolOutcome::versionTooOld);
            case decryptTooNew:
                return outcome(FileToolOutcome::versionTooNew);
            // decryptMismatch lands here, as does any other code without a case.
            default:
                return outcome(FileToolOutcome::wrongPassword);
            }
        });
}

} // namespace veilnote
