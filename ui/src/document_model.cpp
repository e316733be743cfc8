#include "veilnote/ui/document_model.h"

#include <QPlainTextDocumentLayout>
#include <QTextDocument>

namespace veilnote {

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
    text_->setPlainText(stored_.plain);
    text_->setModified(false);
    stored_.plain.clear();
    connect(text_, &QTextDocument::modificationChanged, this,
            [this](bool) { emit editedChanged(isEdited()); });
}

VeilnoteDocument DocumentModel::document() const {
    VeilnoteDocument document = stored_;
    document.plain = plain();
    return document;
}

QString DocumentModel::plain() const {
    return plainTextOf(*text_);
}

void DocumentModel::store(VeilnoteDocument document) {
    if (document.plain != plain()) {
        // Text the user did not type (an unlocked document, a placeholder) starts a new history.
        text_->setPlainText(document.plain);
        text_->clearUndoRedoStacks();
    }
    document.plain.clear();
    stored_ = std::move(document);
    setStoredChange(true);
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
