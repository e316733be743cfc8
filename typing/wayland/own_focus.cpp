/*
 * Follows the keyboard through Qt's application state alone and reports one of two holders: this
 * application under its own identifier, or a placeholder for whatever else has it. A request made
 * by activate() moves through three flags: steppingAside_ while it is pending, minimized_ once the
 * windows went down for it, and steppedAside_ once the application has stopped being active after
 * that.
 */
#include "own_focus.h"
#include "veilnote/typing/type_actions.h"
#include "veilnote/typing/typing_text.h"

#include <QGuiApplication>
#include <QWindow>

namespace veilnote::typing::wayland {

RunningApplication OwnFocus::elsewhere() {
    return {-1, 1, typingText(QT_TRANSLATE_NOOP("Veilnote", "another application"))};
}

OwnFocus::OwnFocus(QString ownIdentifier, Clock& clock)
    : ownIdentifier_(std::move(ownIdentifier)), clock_(clock) {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, &OwnFocus::stateChanged);
    }
}

void OwnFocus::stateChanged(Qt::ApplicationState state) {
    const bool active = state == Qt::ApplicationActive;
    if (active) {
        steppedAside_ = false;
        // A request made while the application was inactive is carried out here; minimized_ keeps
        // one request from minimizing the windows twice.
        if (steppingAside_ && !minimized_) {
            stepAside();
        }
    } else if (steppingAside_ && minimized_) {
        steppingAside_ = false;
        steppedAside_ = true;
    }
    if (handler_) {
        // Losing the keyboard means another application took it.
        handler_(active ? RunningApplication{0, 0, ownIdentifier_} : elsewhere());
    }
}

std::optional<RunningApplication> OwnFocus::active() const {
    if (QGuiApplication::applicationState() == Qt::ApplicationActive) {
        return RunningApplication{0, 0, ownIdentifier_};
    }
    if (steppedAside_) {
        return elsewhere();
    }
    return std::nullopt;
}

void OwnFocus::activate(const RunningApplication& app) {
    if (app.identifier == ownIdentifier_) {
        return;
    }
    steppingAside_ = true;
    minimized_ = false;
    steppedAside_ = false;
    // The number lets a newer request outlive an older timer: after a second activate() request_
    // is 2, so the first expiry, holding 1, changes nothing.
    clock_.schedule(TypeActions::activationDeadline,
                    [this, alive = std::weak_ptr<bool>(alive_), request = ++request_] {
                        if (!alive.expired() && request == request_ && !minimized_) {
                            steppingAside_ = false;
                        }
                    });
    if (QGuiApplication::applicationState() == Qt::ApplicationActive) {
        stepAside();
    }
}

void OwnFocus::stepAside() {
    minimized_ = true;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible()) {
            window->showMinimized();
        }
    }
}

} // namespace veilnote::typing::wayland
