/*
 * Turns the lock and quit keys into signals through an event filter on the application object,
 * which sees events before their receivers do. The key lists are read once, at construction. The
 * filter stays installed for the object's lifetime.
 */
#include "application/application_shortcuts.h"

#include "common/application_keys.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace veilnote {
namespace {

bool matchesAny(const QKeyEvent& key, const QList<QKeySequence>& sequences) {
    const QKeySequence pressed(key.keyCombination());
    for (const QKeySequence& sequence : sequences) {
        if (sequence.matches(pressed) == QKeySequence::ExactMatch) {
            return true;
        }
    }
    return false;
}

} // namespace

ApplicationShortcuts::ApplicationShortcuts(QObject* parent)
    : QObject(parent), lock_(lockShortcuts()), quit_(quitShortcuts()) {
    QCoreApplication::instance()->installEventFilter(this);
}

ApplicationShortcuts::~ApplicationShortcuts() {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->removeEventFilter(this);
    }
}

bool ApplicationShortcuts::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) {
        return QObject::eventFilter(watched, event);
    }
    const auto& key = static_cast<const QKeyEvent&>(*event);
    const bool lock = matchesAny(key, lock_);
    // A key in both lists counts as lock only.
    const bool quit = !lock && matchesAny(key, quit_);
    if (!lock && !quit) {
        return QObject::eventFilter(watched, event);
    }
    // Taken here, as a key for this filter alone: no window's own shortcut acts on it as well.
    if (type == QEvent::ShortcutOverride) {
        // Accepting the override makes Qt send the key on as a KeyPress instead of running a
        // shortcut; the signal waits for that second event, so one press signals once.
        event->accept();
        return true;
    }
    // Repeats of a held key are swallowed without another signal.
    if (!key.isAutoRepeat()) {
        emit lock ? lockPressed() : quitPressed();
    }
    return true;
}

} // namespace veilnote
