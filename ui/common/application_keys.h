// The keys of what acts on the whole application, from whichever of its windows has the
// keyboard: Lock and Quit. The File menu shows them; ui/application/application_shortcuts.h
// makes them act also where a dialog's own loop keeps the document windows' menus from acting.
#pragma once

#include <QKeySequence>
#include <QList>

namespace veilnote {

inline QList<QKeySequence> lockShortcuts() {
    return {QKeySequence(Qt::CTRL | Qt::Key_L)};
}

// The desktop's bindings for Quit, or Ctrl+Q where it has none (the generic theme).
inline QList<QKeySequence> quitShortcuts() {
    QList<QKeySequence> bindings = QKeySequence::keyBindings(QKeySequence::Quit);
    if (bindings.isEmpty()) {
        bindings = {QKeySequence(Qt::CTRL | Qt::Key_Q)};
    }
    return bindings;
}

} // namespace veilnote
