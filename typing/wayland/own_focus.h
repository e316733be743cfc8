// Where the desktop lists no other windows (GNOME): all that can be known is whether one of
// this application's windows has the keyboard. "The application before this one" is whatever
// gets the keyboard when Veilnote's windows are minimized. It counts as frontmost only once
// Veilnote, holding the keyboard, has stepped aside and lost it: the compositor gives the
// keyboard to the next window as it minimizes ours, so keys sent after that go there. While
// nobody is known to hold it (a portal dialog has just closed, say), nothing is frontmost and
// nothing is typed: Veilnote steps aside once it has the keyboard back.
#pragma once

#include "key_sink.h"

#include <QObject>

#include <memory>

namespace veilnote::typing::wayland {

class OwnFocus final : public QObject, public WindowList {
public:
    OwnFocus(QString ownIdentifier, Clock& clock);

    bool listsWindows() const override { return false; }
    std::optional<RunningApplication> active() const override;
    QList<RunningApplication> all() const override { return {}; }
    // Minimizes this application's windows, so that the one before gets the keyboard; at once
    // if Veilnote has it, else as soon as it has it again.
    void activate(const RunningApplication& app) override;
    void setActivationHandler(std::function<void(const RunningApplication&)> handler) override {
        handler_ = std::move(handler);
    }

    // Stands for whichever other application has the keyboard.
    static RunningApplication elsewhere();

private:
    void stateChanged(Qt::ApplicationState state);
    void stepAside();

    QString ownIdentifier_;
    std::function<void(const RunningApplication&)> handler_;
    bool steppingAside_ = false; // asked to, and Veilnote has not lost the keyboard since
    bool minimized_ = false;     // our windows went down for it
    bool steppedAside_ = false;  // and Veilnote lost the keyboard after that
    // A request to step aside lasts as long as an action waits for it: a window the user
    // brings back later must not go down.
    Clock& clock_;
    int request_ = 0; // which request an expiry belongs to
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace veilnote::typing::wayland
