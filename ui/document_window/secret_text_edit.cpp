/*
 * Tags what is copied from the text area and remembers it in given_, so that takeBackCopies() can
 * tell this area's clipboard contents from those another widget of the application put there.
 */
#include "document_window/secret_text_edit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QWheelEvent>

namespace veilnote {

QMimeData* SecretTextEdit::createMimeDataFromSelection() const {
    QMimeData* selection = QPlainTextEdit::createMimeDataFromSelection();
    if (selection != nullptr) {
        selection->setData(QLatin1String(passwordManagerHintFormat), QByteArrayLiteral("secret"));
        given_.removeAll(nullptr); // the clipboard deletes what it no longer holds
        given_.append(selection);
    }
    return selection;
}

void SecretTextEdit::takeBackCopies() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) {
        return;
    }
    for (const QClipboard::Mode mode : {QClipboard::Clipboard, QClipboard::Selection}) {
        const bool owned = mode == QClipboard::Clipboard
                               ? clipboard->ownsClipboard()
                               : clipboard->supportsSelection() && clipboard->ownsSelection();
        // Owning the clipboard proves just that this application filled it; the lookup in given_
        // decides whether this text area did.
        const QMimeData* held = owned ? clipboard->mimeData(mode) : nullptr;
        if (held != nullptr && given_.contains(const_cast<QMimeData*>(held))) {
            clipboard->clear(mode);
        }
    }
    given_.removeAll(nullptr);
}

void SecretTextEdit::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QPlainTextEdit::wheelEvent(event);
        return;
    }
    // A notch is 120; touchpads send less at a time.
    wheelRemainder_ += event->angleDelta().y();
    // The division drops the fraction and the rest is carried over: two moves of 90 give 0 steps
    // with 90 kept, then 180, which is 1 step with 60 left.
    const int steps = wheelRemainder_ / 120;
    wheelRemainder_ -= steps * 120;
    if (steps != 0) {
        emit zoomRequested(steps);
    }
    event->accept();
}

} // namespace veilnote
