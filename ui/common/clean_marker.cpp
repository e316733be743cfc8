#include "common/clean_marker.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

namespace veilnote {

void markDocumentClean(QWidget* window, std::function<void()> then) {
    if (window == nullptr) {
        return;
    }
    // Queued on the window: whatever the caller stored into the document during this turn lands
    // first, and a window gone by then takes the call with it.
    QMetaObject::invokeMethod(
        window,
        [window = QPointer<QWidget>(window), then = std::move(then)] {
            if (auto* host = dynamic_cast<DocumentWindowHost*>(window.data())) {
                host->clearEditedState();
            }
            if (window != nullptr && then) {
                then();
            }
        },
        Qt::QueuedConnection);
}

} // namespace veilnote
