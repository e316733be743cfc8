#include "password/keys_typed_meanwhile.h"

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
    }
}

void KeysTypedMeanwhile::stop() {
    if (holding_) {
        holding_ = false;
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

void TypedKeys::append(int key, Qt::KeyboardModifiers modifiers, const QString& keyText) {
    keys.append({key, modifiers, keyText.size()});
    text += keyText;
}

void replayKeys(const TypedKeys& typed, QWidget* target) {
    qsizetype at = 0;
    for (const TypedKeys::Key& key : typed.keys) {
        const QString text = typed.text.mid(at, key.textLength);
        at += key.textLength;
        QKeyEvent press(QEvent::KeyPress, key.key, key.modifiers, text);
        QCoreApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key.key, key.modifiers, text);
        QCoreApplication::sendEvent(target, &release);
    }
}

void KeysTypedMeanwhile::forget() {
    keys_ = {};
}

bool KeysTypedMeanwhile::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease &&
        type != QEvent::ShortcutOverride) {
        return false;
    }
    const auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || window_ == nullptr || widget->window() != window_) {
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0) {
        return false; // a shortcut, not text
    }
    if (type == QEvent::ShortcutOverride) {
        // Taken as text, so no shortcut of the window acts on it.
        event->accept();
        return true;
    }
    if (type == QEvent::KeyRelease || isModifierAlone(key->key())) {
        return true;
    }
    if (key->key() == Qt::Key_Escape) {
        emit escapePressed();
        return true;
    }
    // Return held down repeats: one line break is what was meant.
    const bool lineEnd = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (!(lineEnd && key->isAutoRepeat())) {
        keys_.append(key->key(), key->modifiers(), key->text());
    }
    return true;
}

} // namespace veilnote
