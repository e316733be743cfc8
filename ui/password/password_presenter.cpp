#include "password/password_presenter.h"

#include "common/window_texts.h"
#include "password/password_field.h"

#include <QDialog>
#include <QKeyEvent>

namespace veilnote {

PasswordPresenter::PasswordPresenter(QDialog* window, PasswordEntry& entry, const Texts& texts,
                                     int largestFieldWidth)
    : QObject(window), window_(window), entry_(entry),
      enter_(makePasswordField(texts.enter, window, largestFieldWidth)),
      enterLabel_(new FieldLabel(enter_, window)), message_(makeMessageLine(window)),
      cancel_(makeSheetButton(localized(keys::cancel), window)),
      submit_(makeSheetButton(texts.submit, window)) {
    if (!texts.confirm.isEmpty()) {
        confirm_ = makePasswordField(texts.confirm, window, largestFieldWidth);
        confirmLabel_ = new FieldLabel(confirm_, window);
    }
    for (QLineEdit* field : {enter_, confirm_}) {
        if (field == nullptr) {
            continue;
        }
        field->installEventFilter(this);
        // What the last attempt was told no longer holds once a field changes.
        connect(field, &QLineEdit::textEdited, this, [this] {
            setMessage(QString());
            entry_.message.clear();
        });
    }
    connect(submit_, &QPushButton::clicked, this, &PasswordPresenter::requestSubmit);
    connect(cancel_, &QPushButton::clicked, this, &PasswordPresenter::cancelRequested);
    orderTabs();
}

void PasswordPresenter::addControl(QWidget* control) {
    controls_.append(control);
    control->installEventFilter(this);
    orderTabs();
}

// Tab goes through the fields and the window's controls first, then the buttons, whatever order
// they were made in.
void PasswordPresenter::orderTabs() {
    QWidget* last = enter_;
    auto next = [&last](QWidget* widget) {
        if (widget != nullptr) {
            QWidget::setTabOrder(last, widget);
            last = widget;
        }
    };
    next(confirm_);
    for (QWidget* control : controls_) {
        next(control);
    }
    next(cancel_);
    next(submit_);
}

void PasswordPresenter::requestSubmit() {
    if (!busy_) {
        emit submitRequested();
    }
}

// Return in a field or on a control submits, and goes no further: keys typed after it are meant
// for what the window opens, and no button may take it as a default.
bool PasswordPresenter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == 0) {
            if (!key->isAutoRepeat()) {
                requestSubmit();
            }
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

std::optional<FocusedField> PasswordPresenter::takeFields() {
    entry_.password = enter_->text();
    entry_.repeatedPassword = confirm_ != nullptr ? confirm_->text() : QString();
    std::optional<FocusedField> focused;
    if (enter_->hasFocus()) {
        focused = FocusedField::enter;
    } else if (confirm_ != nullptr && confirm_->hasFocus()) {
        focused = FocusedField::confirm;
    }
    entry_.focusedField = focused;
    return focused;
}

void PasswordPresenter::showOutcome(std::optional<FocusedField> before) {
    setMessage(entry_.message);
    auto fieldFor = [this](std::optional<FocusedField> which) -> QLineEdit* {
        if (!which) {
            return nullptr;
        }
        return *which == FocusedField::enter ? enter_ : confirm_;
    };
    // While the fields rested the focus went elsewhere; it comes back where it was, then goes
    // where the logic asked for it (a focus it left alone stays put).
    if (QLineEdit* field = fieldFor(before)) {
        field->setFocus(Qt::OtherFocusReason);
    }
    if (entry_.focusedField != before) {
        if (QLineEdit* field = fieldFor(entry_.focusedField)) {
            field->setFocus(Qt::OtherFocusReason);
        }
    }
    for (QLineEdit* field : {enter_, confirm_}) {
        if (field != nullptr && field->hasFocus()) {
            field->selectAll();
        }
    }
}

void PasswordPresenter::setMessage(const QString& text) {
    message_->setText(text);
    emit messageChanged(text);
}

void PasswordPresenter::setBusy(bool busy) {
    busy_ = busy;
    QList<QWidget*> resting{enter_, confirm_, submit_};
    for (QWidget* control : controls_) {
        resting.append(control);
    }
    for (QWidget* widget : resting) {
        if (widget != nullptr) {
            widget->setEnabled(!busy);
        }
    }
    if (busy) {
        setMessage(QString());
        window_->setCursor(Qt::BusyCursor);
    } else {
        window_->unsetCursor();
    }
}

// setText, unlike clear(), also drops a field's undo history, which holds every character typed.
void PasswordPresenter::clearFields() {
    for (QLineEdit* field : {enter_, confirm_}) {
        if (field != nullptr) {
            field->setText(QString());
            if (auto* password = qobject_cast<PasswordLineEdit*>(field)) {
                password->setRevealed(false);
            }
        }
    }
    entry_.password = QString();
    entry_.repeatedPassword = QString();
}

} // namespace veilnote
