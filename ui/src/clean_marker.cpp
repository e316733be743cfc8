#include "veilnote/ui/clean_marker.h"

#include <QApplication>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>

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

// When a sheet closes, the desktop takes a moment to activate its parent again; in that gap no
// window is active although the application is. The window last activated stands in for it
// then, until the application itself loses the focus.
class LastActiveWindow : public QObject {
public:
    explicit LastActiveWindow(QGuiApplication* app) : QObject(app) {
        connect(app, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
            if (window == nullptr) {
                return;
            }
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (widget->windowHandle() == window) {
                    window_ = documentWindowFor(widget);
                }
            }
        });
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    if (state != Qt::ApplicationActive) {
                        window_ = nullptr;
                    }
                });
    }

    QWidget* window() const { return window_.data(); }

private:
    QPointer<QWidget> window_;
};

LastActiveWindow* tracker = nullptr;

void startTracking() {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        tracker = new LastActiveWindow(app); // owned by the application
        QObject::connect(tracker, &QObject::destroyed, [] { tracker = nullptr; });
    }
}

} // namespace

void markDocumentClean() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        return;
    }
    // Queued: whatever the caller stored into the document during this turn lands first.
    QMetaObject::invokeMethod(
        app,
        [] {
            QWidget* active = QApplication::activeWindow();
            QWidget* target = active != nullptr    ? documentWindowFor(active)
                              : tracker != nullptr ? tracker->window()
                                                   : nullptr;
            if (auto* host = dynamic_cast<DocumentWindowHost*>(target)) {
                host->clearEditedState();
            }
        },
        Qt::QueuedConnection);
}

// Activations must be watched from the start, before the first call.
Q_COREAPP_STARTUP_FUNCTION(startTracking)

} // namespace veilnote
