/*
 * Empties the clipboard and, where the platform has one, the mouse selection, but only while this
 * application owns them, so text copied elsewhere survives.
 */
#include "veilnote/ui/secret_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace veilnote {

void clearOwnClipboard() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) {
        return;
    }
    if (clipboard->ownsClipboard()) {
        clipboard->clear(QClipboard::Clipboard);
    }
    if (clipboard->supportsSelection() && clipboard->ownsSelection()) {
        clipboard->clear(QClipboard::Selection);
    }
}

} // namespace veilnote
