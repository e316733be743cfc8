// Reading and writing whole files for documents and containers.
#pragma once

#include "veilnote/document/veilnote_document.h"
#include "veilnote/os/file_fault.h"

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace veilnote {

// A file that could not be read or written: one of the system's kinds of fault (os/file_fault.h),
// or what only the document layer knows beyond them. what() is an English sentence for logs; the
// windows and the command line word it in the user's language (error_words.h).
class FileError : public std::runtime_error {
public:
    enum class Access { reading, writing };
    enum Kind {
        fileFault,    // the system's: see fault()
        tooLarge,     // larger than the reader takes (the editor; the command line has no limit)
        notOwnFolder, // a folder that must be the user's own (and private) is not
    };

    // `reason`: the system's own words, where its fault's kind and number do not give them (a
    // read that failed after the file opened, as the file reports it).
    FileError(Access access, os::FileFault cause, QString path, QString reason = {});
    FileError(Access access, Kind kind, QString path);

    Access access() const noexcept { return access_; }
    Kind kind() const noexcept { return kind_; }
    const os::FileFault& fault() const noexcept { return fault_; }
    const QString& path() const noexcept { return path_; }
    const QString& reason() const noexcept { return reason_; }

private:
    Access access_;
    Kind kind_;
    os::FileFault fault_;
    QString path_;
    QString reason_;
};

// The largest document file the editor opens: 256 MiB of text, and the container's own bytes.
// The whole text lives in the window several times over (the file, the text, the text area); a
// larger one is for `veilnote-cli show`, which streams it.
inline constexpr qint64 largestEditorFile = (qint64{256} << 20) + (qint64{64} << 10);

// The whole contents of a regular file. Anything else is refused without being opened, so a
// pipe or a device never blocks or floods the caller; so is a file larger than `limit` (if one
// is given), before a byte of it is read.
QByteArray readRegularFile(const QString& path, qint64 limit = -1);

// Replaces the file at path with bytes, all or nothing: on any failure the previous file, if
// there was one, stays untouched and no partial file is left. A symbolic link leads to its
// target only when it is the user's own (or root's); see os/output_file.h.
// A new file is its owner's alone (0600) and a replaced one keeps its permissions; an
// `ownerOnly` file is never left more than 0600, whatever the file it replaces allowed.
void writeFileAtomically(const QString& path, const QByteArray& bytes, bool ownerOnly = false);

// The counterparts of the platform's document reading and writing.
inline VeilnoteDocument readDocument(const QString& path, qint64 limit = -1) {
    return VeilnoteDocument::fromFileContents(readRegularFile(path, limit));
}
inline void writeDocument(const QString& path, const VeilnoteDocument& document,
                          const SecretCodec& codec = {}) {
    writeFileAtomically(path, document.fileContents(codec));
}

} // namespace veilnote
