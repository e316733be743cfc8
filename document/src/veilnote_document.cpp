/*
 * Holds one document in its encrypted and readable forms and moves between them through a
 * SecretCodec. A document read from a file starts with its bytes in cipher; decrypt fills plain
 * and the secret, fileContents encrypts plain afresh, and lock stores that result in cipher and
 * drops the rest. The secret is either a held key or the password text: setting a key leaves
 * password empty, and fileContents picks the encryption by whether a key is there. Work that can
 * fail is finished before a field changes, so an exception leaves the document as it was.
 */
#include "veilnote/document/veilnote_document.h"

#include "veilnote/document/decrypt_outcomes.h"
#include "veilnote/document/secret_text.h"
#include "veilnote/document/veilnote_error.h"

#include <QStringDecoder>

#include <limits>

namespace veilnote {
namespace {

// The buffer interface wants a valid address also for an empty buffer.
const unsigned char* addressOf(const QByteArray& bytes) {
    static const unsigned char empty = 0;
    return bytes.isEmpty() ? &empty : reinterpret_cast<const unsigned char*>(bytes.constData());
}

// Strict UTF-8: invalid bytes are an error, never replaced. A byte order mark is kept as
// U+FEFF so that the text saves back to the same bytes.
QString decodeText(const unsigned char* data, std::size_t size) {
    if (size > static_cast<std::size_t>(std::numeric_limits<qsizetype>::max())) {
        throw VeilnoteError(VeilnoteError::outOfMemory);
    }
    // Stateless makes a sequence cut off at the end an error too, instead of a state kept for a
    // next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    // The type must be QString, not auto: decode() returns a lazy object, and only its conversion
    // runs the decoder, which has to happen before hasError() is read.
    QString text = decoder.decode(
        QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (decoder.hasError()) {
        throw VeilnoteError(VeilnoteError::notText);
    }
    return text;
}

// A key from the core, released (wiped) by the last copy of a document holding it.
DocumentKey holdKey(HeldKey* key) {
    // A null key becomes an empty handle, so callers can test for it and releaseHeldKey is not
    // called on null.
    return key == nullptr ? nullptr : DocumentKey(key, &releaseHeldKey);
}

} // namespace

DocumentKey VeilnoteDocument::deriveKey(const QString& password, const DocumentFormat& format,
                                        const SecretCodec& codec) {
    // No format means no key: the caller gets null and keeps the password text instead. A
    // derivation that fails throws, so null cannot be mistaken for failure.
    if (!format) {
        return nullptr;
    }
    const Utf8Secret bytes(password);
    DocumentKey key =
        holdKey(codec.deriveKey(bytes.c_str(), format->memoryKiB, format->passes, format->lanes));
    if (!key) {
        throw KeyDerivationError();
    }
    return key;
}

VeilnoteDocument VeilnoteDocument::fromFileContents(QByteArray contents) {
    VeilnoteDocument document;
    document.cipher = std::move(contents);
    return document;
}

QByteArray VeilnoteDocument::fileContents(const SecretCodec& codec) const {
    // Without a password there is nothing to encrypt, and the bytes held are returned unchanged.
    if (!hasPassword()) {
        return cipher;
    }
    const Utf8Secret text(plain);
    // The temporary passed to addressOf is empty, so the address returned is that of its static
    // byte and stays valid after this line.
    const unsigned char* data = text.size() == 0 ? addressOf({}) : text.data();
    std::size_t length = 0;
    unsigned char* block = nullptr;
    if (key) {
        block = codec.encryptWithKey(data, text.size(), key.get(), &length);
    } else {
        const Utf8Secret bytes(password);
        block = codec.encrypt(data, text.size(), bytes.c_str(), &length);
    }
    const ResultBlock container(block, length);
    // The length has to fit the signed size of QByteArray before the cast below.
    if (!container || length > static_cast<std::size_t>(std::numeric_limits<qsizetype>::max())) {
        throw DocumentSaveError();
    }
    return QByteArray(reinterpret_cast<const char*>(container.data()),
                      static_cast<qsizetype>(length));
}

void VeilnoteDocument::decrypt(const QString& newPassword, const SecretCodec& codec) {
    const Utf8Secret bytes(newPassword);
    // Starts as a failure, so success has to be reported by the codec.
    std::int32_t status = statusMismatch;
    std::size_t length = 0;
    HeldKey* derived = nullptr;
    unsigned char* block = codec.decrypt(addressOf(cipher), static_cast<std::size_t>(cipher.size()),
                                         bytes.c_str(), &status, &length, &derived);
    const ResultBlock plaintext(block, block != nullptr ? length : 0);
    // Takes hold of the key before the checks below, so that it is released when one of them
    // throws.
    DocumentKey opened = holdKey(derived);

    if (status != statusOk) {
        // The length is passed on as a detail of the error only for damaged contents; for other
        // failures it is 0.
        throw VeilnoteError(errorCaseForStatus(status), status == statusDamaged ? length : 0);
    }
    if (!plaintext) {
        throw VeilnoteError(VeilnoteError::outOfMemory);
    }
    // Decoded into a local first: invalid UTF-8 throws here, while plain, key and password still
    // have their old values.
    QString text = decodeText(plaintext.data(), plaintext.size());
    plain = std::move(text);
    key = std::move(opened);
    password = key ? QString() : newPassword; // a version 6 key holds its own
}

void VeilnoteDocument::setPassword(const QString& newPassword, const DocumentFormat& newFormat,
                                   const SecretCodec& codec) {
    checkNewPassword(newPassword); // before the slow derivation
    setPasswordAndKey(newPassword, deriveKey(newPassword, newFormat, codec));
}

void VeilnoteDocument::setPasswordAndKey(const QString& newPassword, DocumentKey newKey) {
    // Checked again because this method can be called directly with a key derived elsewhere.
    checkNewPassword(newPassword);
    key = std::move(newKey);
    password = key ? QString() : newPassword;
}

void VeilnoteDocument::checkNewPassword(const QString& newPassword) const {
    // A document that has encrypted contents cannot be given a first password; changePassword is
    // the way for one that is open.
    if (!cipher.isEmpty()) {
        throw VeilnoteError(VeilnoteError::fileExists);
    }
    if (newPassword.isEmpty()) {
        throw VeilnoteError(VeilnoteError::emptyPassword);
    }
}

bool VeilnoteDocument::changePassword(const QString& newPassword, const SecretCodec& codec) {
    // Keeps the present cost: format() reads it from the old key before that is replaced. Without
    // a key it is empty, and the new password is kept as text again.
    return changePassword(newPassword, format(), codec);
}

bool VeilnoteDocument::changePassword(const QString& newPassword, const DocumentFormat& newFormat,
                                      const SecretCodec& codec) {
    if (!hasPassword()) {
        return false;
    }
    if (newPassword.isEmpty()) {
        throw VeilnoteError(VeilnoteError::emptyPassword);
    }
    // A new salt with every password: the old key opens nothing written from now on.
    return changePasswordAndKey(newPassword, deriveKey(newPassword, newFormat, codec));
}

bool VeilnoteDocument::changePasswordAndKey(const QString& newPassword, DocumentKey newKey) {
    if (!hasPassword()) {
        return false;
    }
    if (newPassword.isEmpty()) {
        throw VeilnoteError(VeilnoteError::emptyPassword);
    }
    // Only the secret changes here; cipher keeps the old bytes until lock replaces them, and
    // fileContents encrypts with the new secret from now on.
    key = std::move(newKey);
    password = key ? QString() : newPassword;
    return true;
}

bool VeilnoteDocument::lock(const SecretCodec& codec) {
    if (!hasPassword()) {
        return false;
    }
    // Must come before the fields are cleared, since it encrypts plain with the key or password;
    // if it throws, the document stays open.
    cipher = fileContents(codec);
    plain = QString();
    password = QString();
    key.reset();
    return true;
}

QString VeilnoteDocument::passwordText() const {
    // With a key held, password is empty and the text is read back from the key; with neither, the
    // result is empty.
    if (!password.isEmpty() || key == nullptr) {
        return password;
    }
    return QString::fromUtf8(heldKeyPassword(key.get()));
}

DocumentFormat VeilnoteDocument::format() const {
    if (!key) {
        return std::nullopt;
    }
    std::uint32_t memoryKiB = 0;
    std::uint32_t passes = 0;
    std::uint32_t lanes = 0;
    heldKeyCost(key.get(), &memoryKiB, &passes, &lanes);
    return StrongFormat{
        .lanes = static_cast<std::uint8_t>(lanes), .memoryKiB = memoryKiB, .passes = passes};
}

DocumentState VeilnoteDocument::state() const {
    // Empty cipher means no file contents yet, so only the password tells the two new states
    // apart; with contents, it tells unlocked from not opened.
    if (cipher.isEmpty()) {
        return hasPassword() ? DocumentState::newWithPassword : DocumentState::newDocument;
    }
    return hasPassword() ? DocumentState::unlocked : DocumentState::notOpened;
}

} // namespace veilnote
