#include "secret_text_edit.h"

#include <QMimeData>

namespace veilnote {

QMimeData* SecretTextEdit::createMimeDataFromSelection() const {
    QMimeData* selection = QPlainTextEdit::createMimeDataFromSelection();
    if (selection != nullptr) {
        selection->setData(QLatin1String(passwordManagerHintFormat), QByteArrayLiteral("secret"));
    }
    return selection;
}

} // namespace veilnote
