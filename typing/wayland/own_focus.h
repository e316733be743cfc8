// Where the desktop lists no other windows (GNOME): all that can be known is whether one of
// this application's windows has the keyboard. "The application before this one" is whatever
// gets the keyboard when Veilnote's windows are minimized; it counts as frontmost exactly while
// Veilnote has lost the keyboard, so text goes there and never into Veilnote itself.
#pragma once

#include "key_sink.h"

#include <QObject>

namespace veilnote::typing::wayland {

class OwnFocus final : public QObject, public WindowList {
public:
    explicit OwnFocus(QString ownIdentifier);

    bool listsWindows() const override { return false; }
    std::optional<RunningApplication> active() const override;
    QList<RunningApplication> all() const override { return {}; }
    // Minimizes this application's windows, so that the one before gets the keyboard.
    void activate(const RunningApplication& app) override;
    void setActivationHandler(std::function<void(const RunningApplication&)> handler) override {
        handler_ = std::move(handler);
    }

    // Stands for whichever other application has the keyboard.
    static RunningApplication elsewhere();

private:
    QString ownIdentifier_;
    std::function<void(const RunningApplication&)> handler_;
};

} // namespace veilnote::typing::wayland
