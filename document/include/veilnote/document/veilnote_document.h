// The document of the editor: on disk one container whose payload is the UTF-8 text.
#pragma once

#include "veilnote/core/secret_buffer.h"
#include "veilnote/document/content_types.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <stdexcept>

namespace veilnote {

// The calls into the secret container, replaceable so that failures can be injected.
struct SecretCodec {
    using Encrypt = unsigned char* (*)(const unsigned char*, size_t, const char*, size_t*);
    using Decrypt = unsigned char* (*)(const unsigned char*, size_t, const char*, int32_t*,
                                       size_t*);
    Encrypt encrypt = &encryptToBuffer;
    Decrypt decrypt = &decryptFromBuffer;
};

enum class DocumentState {
    newDocument,     // no container bytes, no password
    newWithPassword, // a password for a document never saved
    locked,          // container bytes read, password not yet known
    unlocked,        // container bytes read and opened with the password
};

// Raised when writing cannot produce the bytes to store. The document is left as it was, so the
// user can try again or save elsewhere.
class DocumentSaveError : public std::runtime_error {
public:
    DocumentSaveError() : std::runtime_error("File could not be encrypted!") {}
};

// A value: copies share their data until one of them changes.
struct VeilnoteDocument {
    QString plain;     // the text; empty until decrypt succeeds on a document read from disk
    QString password;  // empty while no password is known
    QByteArray cipher; // the bytes as read; never changed by writing

    static QList<ContentType> readableContentTypes() { return {documentContentType()}; }
    static QList<ContentType> writableContentTypes() { return readableContentTypes(); }

    // A document read from a regular file's contents. Nothing is checked or decrypted here.
    static VeilnoteDocument fromFileContents(QByteArray contents);

    // The bytes to store: the encryption of plain under password, or cipher unchanged when no
    // password is known. Throws DocumentSaveError when encryption fails.
    QByteArray fileContents(const SecretCodec& codec = {}) const;

    // Opens cipher with the password. Throws VeilnoteError (wrongPassword, preV4, postV5,
    // unknown) or DocumentContentError; a throwing call changes nothing.
    void decrypt(const QString& password, const SecretCodec& codec = {});

    // Gives a new document its password. Throws VeilnoteError fileExists when cipher holds
    // bytes, emptyPassword when the password is empty, in that order.
    void setPassword(const QString& password);

    // Gives a document whose password is known a new one; the next write is under it, and the
    // old one is forgotten. Returns false, changing nothing, when no password is known. Throws
    // VeilnoteError emptyPassword when the new one is empty.
    bool changePassword(const QString& newPassword);

    // Seals a document whose password is known: cipher becomes the encryption of the current
    // text, and the text and the password are let go, so the document is locked and holds
    // exactly what it held, unsaved edits included; decrypt with the same password gives the
    // text back. Returns false, changing nothing, when there is no password to seal with.
    // Throws DocumentSaveError when encryption fails; the document is then unchanged.
    bool lock(const SecretCodec& codec = {});

    DocumentState state() const;
};

} // namespace veilnote
