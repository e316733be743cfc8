// What both password windows (the sheet over a document window, the Tools window) do alike,
// written once: the fields with their labels (an eye shows the text, nothing is ever copied), the
// message line under them, Cancel and the submit button, Return submitting from every control
// and going no further, the message going as soon as a field is edited, the fields and buttons
// resting but Cancel while the window is busy, and the focus and selection after an attempt.
//
// Each window lays these parts out, adds its own (the sheet's check box, the Tools window's
// progress) and decides through its logic what a submit does: it asks for one with
// submitRequested, copies the fields into its logic with takeFields, and shows what the logic
// decided with showOutcome.
#pragma once

#include "password/logic/password_entry.h"

#include <QDialog>
#include <QList>
#include <QObject>
#include <QPointer>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace veilnote {

class PasswordPresenter : public QObject {
    Q_OBJECT

public:
    struct Texts {
        QString enter;   // the first field's label
        QString confirm; // the second field's, or empty for a window that asks once
        QString submit;  // the submit button
    };

    // The parts are children of `window`; the fields are at most `largestFieldWidth` pixels wide.
    // `entry` is the window's logic, which the fields are copied into.
    PasswordPresenter(QDialog* window, PasswordEntry& entry, const Texts& texts,
                      int largestFieldWidth);

    QLineEdit* enterField() const { return enter_; }
    QLineEdit* confirmField() const { return confirm_; } // null when the window asks once
    // The labels naming the fields, for the window's layout.
    QWidget* enterLabel() const { return enterLabel_; }
    QWidget* confirmLabel() const { return confirmLabel_; }
    QLabel* messageLine() const { return message_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* submitButton() const { return submit_; }

    // A control of the window's own that takes part as the fields do: Return on it submits, it
    // rests while the window is busy, and Tab reaches it after the fields (in the order added).
    void addControl(QWidget* control);

    // Copies the fields into the entry and notes which field has the focus, which goes back there
    // after the attempt (showOutcome); that field is returned.
    std::optional<FocusedField> takeFields();
    // Shows what the logic decided: its message, the focus back where it was (it wanders while
    // the fields rest) and then where the logic wants it, the focused field's text selected so
    // that the next try replaces it.
    void showOutcome(std::optional<FocusedField> before);
    void setMessage(const QString& text);

    // Busy: the fields, the window's controls and the submit button rest (Cancel stays), the
    // pointer says so, a submit is ignored and the message goes.
    void setBusy(bool busy);
    bool isBusy() const { return busy_; }

    // Empties both fields (their undo history too) and hides a shown password, and forgets what
    // the entry took from them.
    void clearFields();

signals:
    // Return in a field or on a control, or the submit button; never while busy.
    void submitRequested();
    void cancelRequested();
    // The message line's text changed (a window may have to give wrapped lines their height).
    void messageChanged(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void requestSubmit();
    void orderTabs();

    QDialog* window_;
    PasswordEntry& entry_;
    QLineEdit* enter_;
    QLineEdit* confirm_ = nullptr;
    QWidget* enterLabel_;
    QWidget* confirmLabel_ = nullptr;
    QLabel* message_;
    QPushButton* cancel_;
    QPushButton* submit_;
    QList<QPointer<QWidget>> controls_;
    bool busy_ = false;
};

// A password window: a dialog built around a presenter, which the window makes around its logic.
// Its parts are reached alike in both windows (and by the tests that drive them).
class PasswordDialog : public QDialog {
    Q_OBJECT

public:
    QLineEdit* enterField() const { return form_->enterField(); }
    QLineEdit* confirmField() const { return form_->confirmField(); } // null when asked once
    QLabel* messageLine() const { return form_->messageLine(); }
    QPushButton* cancelButton() const { return form_->cancelButton(); }
    QPushButton* submitButton() const { return form_->submitButton(); }

protected:
    using QDialog::QDialog;

    PasswordPresenter* form_ = nullptr;
};

} // namespace veilnote
