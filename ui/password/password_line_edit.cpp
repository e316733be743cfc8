#include "password/password_line_edit.h"

#include "common/palette_icon.h"
#include "common/window_texts.h"

#include <QAction>
#include <QEvent>

namespace veilnote {

PasswordLineEdit::PasswordLineEdit(QWidget* parent)
    : QLineEdit(parent), reveal_(addAction(paletteIcon(QStringLiteral(":/icons/RevealIcon.svg")),
                                           QLineEdit::TrailingPosition)) {
    setEchoMode(QLineEdit::Password);
    setDragEnabled(false);
    reveal_->setCheckable(true);
    reveal_->setToolTip(localized(keys::showPassword));
    connect(reveal_, &QAction::toggled, this, &PasswordLineEdit::setRevealed);
}

void PasswordLineEdit::setRevealed(bool revealed) {
    setEchoMode(revealed ? QLineEdit::Normal : QLineEdit::Password);
    const QSignalBlocker quiet(reveal_);
    reveal_->setChecked(revealed);
    reveal_->setIcon(paletteIcon(revealed ? QStringLiteral(":/icons/ConcealIcon.svg")
                                          : QStringLiteral(":/icons/RevealIcon.svg")));
    reveal_->setToolTip(localized(revealed ? keys::hidePassword : keys::showPassword));
}

bool PasswordLineEdit::event(QEvent* event) {
    if (!isRevealed()) {
        return QLineEdit::event(event);
    }
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::ContextMenu:
    case QEvent::InputMethod: {
        // Qt copies selected visible text to the X11 selection as keys and the mouse select it,
        // and offers Copy for it: handled as a hidden field, which it refuses for, the shown
        // password stays in the field. The field is drawn later, shown again by then.
        setEchoMode(QLineEdit::Password);
        const bool handled = QLineEdit::event(event);
        setEchoMode(QLineEdit::Normal);
        return handled;
    }
    default:
        return QLineEdit::event(event);
    }
}

FieldLabel::FieldLabel(QLineEdit* field, QWidget* parent)
    : QLabel(field->accessibleName(), parent) {
    setBuddy(field);
    setAlignment(Qt::AlignHCenter);
}

} // namespace veilnote
