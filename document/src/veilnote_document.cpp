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
        throw DocumentContentError(DocumentContentError::outOfMemory);
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(
        QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (decoder.hasError()) {
        throw DocumentContentError(DocumentContentError::invalidText);
    }
    return text;
}

} // namespace

VeilnoteDocument VeilnoteDocument::fromFileContents(QByteArray contents) {
    VeilnoteDocument document;
    document.cipher = std::move(contents);
    return document;
}

QByteArray VeilnoteDocument::fileContents(const SecretCodec& codec) const {
    if (password.isEmpty()) {
        return cipher;
    }
    const Utf8Secret text(plain);
    const Utf8Secret key(password);
    std::size_t length = 0;
    const ResultBlock container(codec.encrypt(text.size() == 0 ? addressOf({}) : text.data(),
                                              text.size(), key.c_str(), &length),
                                length);
    if (!container || length > static_cast<std::size_t>(std::numeric_limits<qsizetype>::max())) {
        throw DocumentSaveError();
    }
    return QByteArray(reinterpret_cast<const char*>(container.data()),
                      static_cast<qsizetype>(length));
}

void VeilnoteDocument::decrypt(const QString& newPassword, const SecretCodec& codec) {
    const Utf8Secret key(newPassword);
    std::int32_t status = statusMismatch;
    std::size_t length = 0;
    unsigned char* block = codec.decrypt(addressOf(cipher), static_cast<std::size_t>(cipher.size()),
                                         key.c_str(), &status, &length);
    const ResultBlock plaintext(block, block != nullptr ? length : 0);

    if (status != statusOk) {
        throw VeilnoteError(errorCaseForStatus(status));
    }
    if (!plaintext) {
        throw DocumentContentError(DocumentContentError::outOfMemory);
    }
    QString text = decodeText(plaintext.data(), plaintext.size());
    plain = std::move(text);
    password = newPassword;
}

void VeilnoteDocument::setPassword(const QString& newPassword) {
    if (!cipher.isEmpty()) {
        throw VeilnoteError(VeilnoteError::fileExists);
    }
    if (newPassword.isEmpty()) {
        throw VeilnoteError(VeilnoteError::emptyPassword);
    }
    password = newPassword;
}

bool VeilnoteDocument::changePassword(const QString& newPassword) {
    if (password.isEmpty()) {
        return false;
    }
    if (newPassword.isEmpty()) {
        throw VeilnoteError(VeilnoteError::emptyPassword);
    }
    password = newPassword;
    return true;
}

bool VeilnoteDocument::lock(const SecretCodec& codec) {
    if (password.isEmpty()) {
        return false;
    }
    cipher = fileContents(codec);
    plain = QString();
    password = QString();
    return true;
}

DocumentState VeilnoteDocument::state() const {
    if (cipher.isEmpty()) {
        return password.isEmpty() ? DocumentState::newDocument : DocumentState::newWithPassword;
    }
    return password.isEmpty() ? DocumentState::locked : DocumentState::unlocked;
}

} // namespace veilnote
