// The document of the editor: on disk one container whose payload is the UTF-8 text.
#pragma once

#include "veilnote/core/secret_buffer.h"
#include "veilnote/core/secret_stream.h"
#include "veilnote/document/content_types.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace veilnote {

// The calls into the secret container, replaceable so that failures can be injected.
struct SecretCodec {
    using Encrypt = unsigned char* (*)(const unsigned char*, size_t, const char*, size_t*);
    using Decrypt = unsigned char* (*)(const unsigned char*, size_t, const char*, int32_t*, size_t*,
                                       HeldKey**);
    using DeriveKey = HeldKey* (*)(const char*, uint32_t, uint32_t, uint32_t);
    using EncryptWithKey = unsigned char* (*)(const unsigned char*, size_t, const HeldKey*,
                                              size_t*);
    Encrypt encrypt = &encryptToBuffer;
    Decrypt decrypt = &decryptFromBufferKeepingKey;
    DeriveKey deriveKey = &deriveHeldKey;
    EncryptWithKey encryptWithKey = &encryptToBufferWithKey;
};

// The format a document is written in: nothing for the original one (version 5), or the
// stronger one (version 6) with the cost of its key.
using DocumentFormat = std::optional<StrongFormat>;

// The key a version 6 document is written with while its password is known (none for version
// 5). Copies share it; the last one to let it go wipes it.
using DocumentKey = std::shared_ptr<const HeldKey>;

enum class DocumentState {
    newDocument,     // no container bytes, no password
    newWithPassword, // a password for a document never saved
    notOpened,       // container bytes read, password not yet known
    unlocked,        // container bytes read and opened with the password
};

// Raised when writing cannot produce the bytes to store. The document is left as it was, so the
// user can try again or save elsewhere.
class DocumentSaveError : public std::runtime_error {
public:
    DocumentSaveError() : std::runtime_error("File could not be encrypted!") {}
};

// Raised when no key can be derived for a new password (the memory it asks for is not to be
// had). Nothing has changed, so the user can try again.
class KeyDerivationError : public std::runtime_error {
public:
    KeyDerivationError() : std::runtime_error("No key could be derived for the password") {}
};

// A value: copies share their data until one of them changes.
struct VeilnoteDocument {
    QString plain; // the text; empty until decrypt succeeds on a document read from disk
    // The password of a version 5 document while it is known. A version 6 document keeps its
    // password with its key, in locked memory, and leaves this empty: see hasPassword and
    // passwordText.
    QString password;
    QByteArray cipher; // the bytes as read; never changed by writing
    // While the password of a version 6 document is known: its key, so that writing derives
    // nothing.
    DocumentKey key;

    // Whether the password is known (in `password`, or with the key).
    bool hasPassword() const { return !password.isEmpty() || key != nullptr; }
    // The password as text, made for the moment it is needed (checking a file with it), from the
    // key's locked memory for a version 6 document; empty while none is known.
    QString passwordText() const;

    // The format writing uses while the password is known, read off the key: the one cipher was
    // opened in, or the one the password was given with. A document keeps it when saved.
    DocumentFormat format() const;

    static QList<ContentType> readableContentTypes() { return {documentContentType()}; }
    static QList<ContentType> writableContentTypes() { return readableContentTypes(); }

    // A document read from a regular file's contents. Nothing is checked or decrypted here.
    static VeilnoteDocument fromFileContents(QByteArray contents);

    // The bytes to store: the encryption of plain under password in the document's format, or
    // cipher unchanged when no password is known. Throws DocumentSaveError when encryption fails.
    QByteArray fileContents(const SecretCodec& codec = {}) const;

    // Opens cipher with the password, taking its format (and, for version 6, its key). Throws
    // VeilnoteError (wrongPassword, preV4, postV5, unknown, dataDamaged; notText or outOfMemory
    // when what opened is no text it can keep); a throwing call changes nothing.
    void decrypt(const QString& password, const SecretCodec& codec = {});

    // The key a password needs in a format: none for version 5, a new one (a new salt) for
    // version 6. This is the slow part of giving a password, about a second on purpose; it
    // touches no document, so it may run on any thread. Throws KeyDerivationError when the key
    // cannot be derived.
    static DocumentKey deriveKey(const QString& password, const DocumentFormat& format,
                                 const SecretCodec& codec = {});

    // Gives a new document its password, to be written in this format (version 6 derives its
    // key here, under a new salt). Throws VeilnoteError fileExists when cipher holds bytes,
    // emptyPassword when the password is empty, in that order; KeyDerivationError when the key
    // cannot be derived. A throwing call changes nothing.
    void setPassword(const QString& password, const DocumentFormat& format = {},
                     const SecretCodec& codec = {});
    // The same with the key already derived for it (deriveKey).
    void setPasswordAndKey(const QString& password, DocumentKey newKey);

    // Gives a document whose password is known a new one; the next write is under it, in the
    // same format or in the one given, and the old password (and key) is forgotten. Returns
    // false, changing nothing, when no password is known. Throws VeilnoteError emptyPassword
    // when the new one is empty, KeyDerivationError when a key cannot be derived; a throwing call
    // changes nothing.
    bool changePassword(const QString& newPassword, const SecretCodec& codec = {});
    bool changePassword(const QString& newPassword, const DocumentFormat& newFormat,
                        const SecretCodec& codec = {});
    // The same with the key already derived for it (deriveKey), which gives the format.
    bool changePasswordAndKey(const QString& newPassword, DocumentKey newKey);

    // Seals a document whose password is known: cipher becomes the encryption of the current
    // text, and the text and the password are let go, so the document is locked and holds
    // exactly what it held, unsaved edits included; decrypt with the same password gives the
    // text back. The seal is in the document's format, so it is never weaker than its file; the
    // key goes with the password. Returns false, changing nothing, when there is no password to
    // seal with.
    // Throws DocumentSaveError when encryption fails; the document is then unchanged.
    bool lock(const SecretCodec& codec = {});

    DocumentState state() const;

private:
    // What setPassword refuses, in its order.
    void checkNewPassword(const QString& newPassword) const;
};

} // namespace veilnote
