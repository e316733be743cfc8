#include "own_focus.h"
#include "veilnote/typing/typing_text.h"

#include <QGuiApplication>
#include <QWindow>

namespace veilnote::typing::wayland {

RunningApplication OwnFocus::elsewhere() {
    return {-1, 1, typingText("another application", "another application")};
}

OwnFocus::OwnFocus(QString ownIdentifier) : ownIdentifier_(std::move(ownIdentifier)) {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    if (!handler_) {
                        return;
                    }
                    // Losing the keyboard means another application took it.
                    handler_(state == Qt::ApplicationActive
                                 ? RunningApplication{0, 0, ownIdentifier_}
                                 : elsewhere());
                });
    }
}

std::optional<RunningApplication> OwnFocus::active() const {
    if (QGuiApplication::applicationState() == Qt::ApplicationActive) {
        return RunningApplication{0, 0, ownIdentifier_};
    }
    return elsewhere();
}

void OwnFocus::activate(const RunningApplication& app) {
    if (app.identifier == ownIdentifier_) {
        return;
    }
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible()) {
            window->showMinimized();
        }
    }
}

} // namespace veilnote::typing::wayland
