#include "veilnote/ui/clean_marker.h"

#include <QApplication>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

namespace veilnote {
namespace {

// The document window behind a window: a sheet's parent, otherwise the window itself.
QWidget* documentWindowFor(QWidget* window) {
    if (window == nullptr) {
        return nullptr;
    }
    const bool isSheet =
        (window->windowType() == Qt::Dialog || window->windowType() == Qt::Sheet) &&
        window->parentWidget() != nullptr;
    return isSheet ? window->parentWidget()->window() : window;
}

} // namespace

void markDocumentClean() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        return;
    }
    // A sheet that has just been closed leaves no active window until the window manager has
    // activated its parent again; in that gap the window active at the call stands in.
    QPointer<QWidget> atCall = documentWindowFor(QApplication::activeWindow());

    // Queued: whatever the caller stored into the document during this turn lands first.
    QMetaObject::invokeMethod(
        app,
        [atCall] {
            QWidget* active = QApplication::activeWindow();
            QWidget* target = active != nullptr ? documentWindowFor(active) : atCall.data();
            if (auto* host = dynamic_cast<DocumentWindowHost*>(target)) {
                host->clearEditedState();
            }
        },
        Qt::QueuedConnection);
}

} // namespace veilnote
