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

bool isShortcut(const QKeyEvent& key) {
    return (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
}

} // namespace

KeysTypedMeanwhile::KeysTypedMeanwhile(QWidget* window) : QObject(window), window_(window) {}

KeysTypedMeanwhile::~KeysTypedMeanwhile() {
    stop();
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

void KeysTypedMeanwhile::setMode(Mode mode) {
    if ((mode_ == Mode::off) != (mode == Mode::off)) {
        if (mode == Mode::off) {
            QCoreApplication::instance()->removeEventFilter(this);
        } else {
            QCoreApplication::instance()->installEventFilter(this);
        }
    }
    mode_ = mode;
}

void KeysTypedMeanwhile::start() {
    if (mode_ != Mode::holding) {
        forget();
        setMode(Mode::holding);
    }
}

void KeysTypedMeanwhile::stop() {
    setMode(Mode::off);
    forget();
    text_ = nullptr;
}

void KeysTypedMeanwhile::forget() {
    keys_ = {};
}

void KeysTypedMeanwhile::handTo(QWidget* text) {
    if (mode_ != Mode::holding || text == nullptr) {
        stop();
        return;
    }
    text_ = text;
    const TypedKeys held = std::exchange(keys_, {});
    // Relaying first: a key that arrives while the held ones are typed follows them. Until a
    // key comes to the text area itself, the window system may still have keys on their way to
    // the sheet that has gone, typed before the keyboard passed back to the window.
    setMode(Mode::relaying);
    replayKeys(held, text);
}

// The window itself, or a sheet over it.
bool KeysTypedMeanwhile::isOurs(const QWidget* widget) const {
    if (widget == nullptr || window_ == nullptr) {
        return false;
    }
    const QWidget* top = widget->window();
    return top == window_ ||
           (top->parentWidget() != nullptr && top->parentWidget()->window() == window_ &&
            (top->windowType() == Qt::Dialog || top->windowType() == Qt::Sheet));
}

bool KeysTypedMeanwhile::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    const bool key =
        type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
    if (mode_ == Mode::relaying && !key) {
        // The user chose another place: with the mouse, or a field of the window (the find bar)
        // that took the focus.
        auto* widget = qobject_cast<QWidget*>(watched);
        if ((type == QEvent::MouseButtonPress && isOurs(widget)) ||
            (type == QEvent::FocusIn && widget != text_ && widget != nullptr &&
             widget->window() == window_)) {
            stop();
        }
        return false;
    }
    if (!key) {
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!isOurs(widget)) {
        return false;
    }
    auto* pressed = static_cast<QKeyEvent*>(event);
    if (isShortcut(*pressed)) {
        return false; // a shortcut, not text
    }
    // Aimed at the text area itself, it has the keyboard; aimed at another place that is on the
    // screen, the user is there: either way the keys reach it on their own from now on. Only a
    // sheet that has gone still has keys on their way to it.
    if (mode_ == Mode::relaying &&
        (widget == text_ || (text_ != nullptr && text_->isAncestorOf(widget)) ||
         widget->window()->isVisible())) {
        stop();
        return false;
    }
    if (type == QEvent::ShortcutOverride) {
        // Taken as text, so no shortcut of the window acts on it.
        event->accept();
        return true;
    }
    if (mode_ == Mode::relaying) {
        if (text_ != nullptr) {
            QKeyEvent copy(type, pressed->key(), pressed->modifiers(), pressed->text(),
                           pressed->isAutoRepeat(), static_cast<ushort>(pressed->count()));
            QCoreApplication::sendEvent(text_, &copy);
        }
        return true;
    }
    if (type == QEvent::KeyRelease || isModifierAlone(pressed->key())) {
        return true;
    }
    if (pressed->key() == Qt::Key_Escape) {
        emit escapePressed();
        return true;
    }
    // Return held down repeats: one line break is what was meant.
    const bool lineEnd = pressed->key() == Qt::Key_Return || pressed->key() == Qt::Key_Enter;
    if (!(lineEnd && pressed->isAutoRepeat())) {
        keys_.append(pressed->key(), pressed->modifiers(), pressed->text());
    }
    return true;
}

} // namespace veilnote
