/*
 * Marks copied text with the password-manager hint and turns Ctrl+wheel movement into whole zoom
 * steps, leaving plain scrolling to the base class.
 */
#include "secret_text_edit.h"

#include <QMimeData>
#include <QWheelEvent>

namespace veilnote {

QMimeData* SecretTextEdit::createMimeDataFromSelection() const {
    QMimeData* selection = QPlainTextEdit::createMimeDataFromSelection();
    if (selection != nullptr) {
        selection->setData(QLatin1String(passwordManagerHintFormat), QByteArrayLiteral("secret"));
    }
    return selection;
}

void SecretTextEdit::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QPlainTextEdit::wheelEvent(event);
        return;
    }
    // A notch is 120; touchpads send less at a time.
    wheelRemainder_ += event->angleDelta().y();
    const int steps = wheelRemainder_ / 120;
    // Division truncates toward zero, so both directions carry over: -130 emits -1 and keeps -10
    // for the next event.
    wheelRemainder_ -= steps * 120;
    if (steps != 0) {
        emit zoomRequested(steps);
    }
    event->accept();
}

} // namespace veilnote
