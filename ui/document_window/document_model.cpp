#include "document_window/document_model.h"

#include <QElapsedTimer>
#include <QPlainTextDocumentLayout>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace veilnote {
namespace {

// The first piece fills more than a screen; the others are what the text store takes in in a
// few milliseconds, layout included. A turn of the event loop takes in pieces for about a frame,
// so the window answers the wheel and the keyboard while the rest of the text comes in, and
// few turns are spent on the whole.
constexpr qsizetype firstPiece = qsizetype{64} * 1024;
constexpr qsizetype laterPiece = qsizetype{128} * 1024;
constexpr qint64 turnBudgetMs = 25;

// Where a piece of text that starts at `from` ends: after a line break near `size` characters
// on, or else where no character pair (a surrogate pair, CR LF) is cut in two.
qsizetype pieceEnd(const QString& text, qsizetype from, qsizetype size) {
    qsizetype end = std::min(text.size(), from + size);
    if (end == text.size()) {
        return end;
    }
    const qsizetype lineBreak = text.lastIndexOf(QLatin1Char('\n'), end - 1);
    if (lineBreak >= from) {
        return lineBreak + 1;
    }
    while (end > from + 1 &&
           (text[end - 1].isHighSurrogate() || text[end - 1] == QLatin1Char('\r'))) {
        --end;
    }
    return end;
}

// What the text store makes of a text: it breaks lines alike at CR LF, CR, LF, the paragraph
// separator and its frame marks, and plainTextOf gives each break back as LF. A text that
// comes in pieces is put in this form first, so that what is still to come reads the same as
// what has come.
QString storedForm(const QString& text) {
    const auto breaksOtherwise = [](QChar c) {
        return c == QLatin1Char('\r') || c == QChar::ParagraphSeparator || c == QChar(0xFDD0) ||
               c == QChar(0xFDD1);
    };
    if (std::none_of(text.begin(), text.end(), breaksOtherwise)) {
        return text;
    }
    QString stored = text;
    stored.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar& c : stored) {
        if (breaksOtherwise(c)) {
            c = QLatin1Char('\n');
        }
    }
    return stored;
}

} // namespace

QString plainTextOf(const QTextDocument& document) {
    // toPlainText() would turn no-break spaces into spaces; the raw text keeps them and marks
    // block ends with the paragraph separator.
    QString text = document.toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

DocumentModel::DocumentModel(VeilnoteDocument document, QObject* parent)
    : QObject(parent), stored_(std::move(document)), text_(new QTextDocument(this)) {
    text_->setDocumentLayout(new QPlainTextDocumentLayout(text_));
    loader_.setInterval(0);
    connect(&loader_, &QTimer::timeout, this, &DocumentModel::loadPieces);
    setText(stored_.plain);
    text_->setModified(false);
    stored_.plain.clear();
    // Without a history (while the rest of a text comes in) the text store does not mark
    // itself modified: an edit then counts as a change of the stored value.
    connect(text_, &QTextDocument::contentsChanged, this, [this] {
        if (isLoading() && !appending_) {
            setStoredChange(true);
        }
    });
    connect(text_, &QTextDocument::modificationChanged, this, [this](bool) {
        if (!appending_) {
            emit editedChanged(isEdited());
        }
    });
}

void DocumentModel::setText(const QString& whole) {
    stopLoading();
    if (whole.size() <= firstPiece) {
        text_->setPlainText(whole);
        emit textReplaced();
        return;
    }
    const QString text = storedForm(whole);
    const qsizetype first = pieceEnd(text, 0, firstPiece);
    text_->setPlainText(text.left(first));
    emit textReplaced();
    if (first < text.size()) {
        pending_ = text;
        pendingAt_ = first;
        // The pieces coming in would each leave a step per line in the history, and an undo
        // would take them out again: the history starts once the whole text is in.
        text_->setUndoRedoEnabled(false);
        loader_.start();
        emit loadingChanged(true);
        emit loadingProgress(static_cast<int>(first * 100 / text.size()));
    }
}

void DocumentModel::loadPieces() {
    QElapsedTimer turn;
    turn.start();
    do {
        loadPiece();
    } while (isLoading() && !turn.hasExpired(turnBudgetMs));
    if (isLoading()) {
        emit loadingProgress(static_cast<int>(pendingAt_ * 100 / pending_.size()));
    }
}

void DocumentModel::loadPiece() {
    const qsizetype end = pieceEnd(pending_, pendingAt_, laterPiece);
    // Coming in is no edit: it leaves the edited state and the undo history alone.
    appending_ = true;
    const bool modified = text_->isModified();
    QTextCursor cursor(text_);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringView(pending_).mid(pendingAt_, end - pendingAt_).toString());
    text_->setModified(modified);
    appending_ = false;
    pendingAt_ = end;
    if (pendingAt_ == pending_.size()) {
        stopLoading();
    }
}

void DocumentModel::finishLoading() {
    while (isLoading()) {
        loadPiece();
    }
}

void DocumentModel::stopLoading() {
    loader_.stop();
    if (!pending_.isEmpty()) {
        pending_ = QString();
        pendingAt_ = 0;
        text_->setUndoRedoEnabled(true);
        emit loadingChanged(false);
    }
}

VeilnoteDocument DocumentModel::document() const {
    VeilnoteDocument document = stored_;
    document.plain = plain();
    return document;
}

QString DocumentModel::plain() const {
    QString text = plainTextOf(*text_);
    if (isLoading()) {
        text += QStringView(pending_).mid(pendingAt_);
    }
    return text;
}

void DocumentModel::store(VeilnoteDocument document) {
    if (document.plain != plain()) {
        // Text the user did not type (an unlocked document, a placeholder) starts a new history.
        setText(document.plain);
        text_->clearUndoRedoStacks();
    }
    document.plain.clear();
    stored_ = std::move(document);
    setStoredChange(true);
}

void DocumentModel::takeIn(VeilnoteDocument document) {
    finishLoading();
    QTextCursor cursor(text_);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(storedForm(document.plain));
    cursor.endEditBlock();
    document.plain.clear();
    stored_ = std::move(document);
    emit textReplaced();
    clearEdited();
}

void DocumentModel::replaceText(const QString& text) {
    finishLoading();
    QTextCursor cursor(text_);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(storedForm(text));
    cursor.endEditBlock();
}

Binding<VeilnoteDocument> DocumentModel::binding() {
    return Binding<VeilnoteDocument>([this] { return document(); },
                                     [this](VeilnoteDocument d) { store(std::move(d)); });
}

bool DocumentModel::isEdited() const {
    return storedChange_ || text_->isModified();
}

void DocumentModel::clearEdited() {
    const bool wasEdited = isEdited();
    storedChange_ = false;
    text_->setModified(false);
    if (wasEdited) {
        emit editedChanged(false);
    }
}

void DocumentModel::restoreEdited(bool edited) {
    text_->setModified(false);
    storedChange_ = edited;
    // Told whatever it was before: clearing the text store can pass through an edited state
    // that the text document never reports leaving.
    emit editedChanged(edited);
}

bool DocumentModel::lock(const SecretCodec& codec) {
    VeilnoteDocument sealed = document();
    if (!sealed.lock(codec)) {
        return false;
    }
    const bool edited = isEdited();
    storedChange_ = edited;
    stored_ = std::move(sealed);
    // Clearing the document frees its text, its layout and its undo history (which holds
    // every edit); freed memory is wiped by the allocator.
    stopLoading();
    text_->clear();
    text_->clearUndoRedoStacks();
    restoreEdited(edited);
    return true;
}

void DocumentModel::setStoredChange(bool changed) {
    const bool wasEdited = isEdited();
    storedChange_ = changed;
    if (wasEdited != isEdited()) {
        emit editedChanged(isEdited());
    }
}

} // namespace veilnote
