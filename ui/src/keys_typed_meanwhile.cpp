/*
 * Holds back plain typing at one window between start and stop, so that it can be replayed into
 * another widget later. An event filter on the whole application sees the keys before the widgets
 * do, appends the presses to keys_ and swallows them; replayKeys sends them on as press and
 * release pairs. Stopping does not empty the list: the owner takes or forgets the keys itself.
 */
#include "keys_typed_meanwhile.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace veilnote {
namespace {

bool isModifierAlone(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return false;
    }
}

} // namespace

KeysTypedMeanwhile::KeysTypedMeanwhile(QWidget* window) : QObject(window), window_(window) {}

KeysTypedMeanwhile::~KeysTypedMeanwhile() {
    stop();
    forget();
}

void KeysTypedMeanwhile::start() {
    if (!holding_) {
        holding_ = true;
        QCoreApplication::instance()->installEventFilter(this);
        // Its delivery ends before any queued call runs; keys typed later come after.
        starting_ = true;
        QMetaObject::invokeMethod(
            this, [this] { starting_ = false; }, Qt::QueuedConnection);
    }
}

// The keys held survive this: the password sheet stops the holding first and takes them afterwards
// for its text area.
void KeysTypedMeanwhile::stop() {
    if (holding_) {
        holding_ = false;
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

void replayKeys(const QList<TypedKey>& keys, QWidget* target) {
    for (const TypedKey& typed : keys) {
        QKeyEvent press(QEvent::KeyPress, typed.key, typed.modifiers, typed.text);
        QCoreApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, typed.key, typed.modifiers, typed.text);
        QCoreApplication::sendEvent(target, &release);
    }
}

void KeysTypedMeanwhile::forget() {
    keys_.clear();
}

bool KeysTypedMeanwhile::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease &&
        type != QEvent::ShortcutOverride) {
        return false;
    }
    const auto* widget = qobject_cast<QWidget*>(watched);
    // The filter gets the events of the whole application, so keys for other windows, dialogs
    // included, must pass here untouched.
    if (starting_ || widget == nullptr || window_ == nullptr || widget->window() != window_) {
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    // Shift is not in this mask: Shift+A is held as text, with its modifier, while Ctrl+A goes
    // through.
    if ((key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0) {
        return false; // a shortcut, not text
    }
    if (type == QEvent::ShortcutOverride) {
        // Taken as text, so no shortcut of the window acts on it.
        event->accept();
        return true;
    }
    // Swallowed but not recorded, since replayKeys makes a release of its own for each press.
    if (type == QEvent::KeyRelease || isModifierAlone(key->key())) {
        return true;
    }
    if (key->key() == Qt::Key_Escape) {
        emit escapePressed();
        return true;
    }
    // Return held down repeats: one line break is what was meant.
    const bool lineEnd = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Only line ends drop their repeats: Return held down adds one entry, a letter held down adds
    // one for each repeat.
    if (!(lineEnd && key->isAutoRepeat())) {
        keys_.append({key->key(), key->modifiers(), key->text()});
    }
    return true;
}

} // namespace veilnote
