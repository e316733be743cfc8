/*
 * Builds a small password dialog on the stack, runs it in a nested event loop and turns how it
 * closed into an optional string, so the caller is held at the call until the user has answered or
 * cancelled.
 */
#include "password/password_question.h"

#include "common/window_texts.h"
#include "password/password_field.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace veilnote {

std::optional<QString> askPasswordInSheet(QWidget* parent, const QString& title,
                                          const QString& question) {
    QDialog dialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowCloseButtonHint);
    dialog.setWindowTitle(title);
    // Blocks input to the parent's window while the question is up; other top-level windows stay
    // usable.
    dialog.setWindowModality(Qt::WindowModal);

    QLineEdit* field = makePasswordField(localized(keys::password), &dialog, QWIDGETSIZE_MAX);
    auto* asked = new QLabel(question, &dialog);
    asked->setWordWrap(true);
    asked->setAlignment(Qt::AlignHCenter);
    // As wide as the field and a little more: a long question wraps instead of widening it.
    asked->setFixedWidth(field->width() * 3 / 2);
    QPushButton* cancel = makeSheetButton(localized(keys::cancel), &dialog);
    QPushButton* answer = makeSheetButton(localized(keys::decrypt), &dialog);

    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(asked, 0, Qt::AlignHCenter);
    layout->addWidget(new FieldLabel(field, &dialog), 0, Qt::AlignHCenter);
    layout->addWidget(field, 0, Qt::AlignHCenter);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cancel);
    buttons->addWidget(answer);
    layout->addLayout(buttons);
    // Keeps the dialog at its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(answer, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(field, &QLineEdit::returnPressed, &dialog, &QDialog::accept);
    field->setFocus(Qt::OtherFocusReason);

    // Escape and the title bar's close button also end as a rejection, like Cancel.
    const bool accepted = dialog.exec() == QDialog::Accepted;
    std::optional<QString> password;
    // Accepting an empty field gives the same result as cancelling, so callers never receive an
    // empty password.
    if (accepted && !field->text().isEmpty()) {
        password = field->text();
    }
    field->setText(QString()); // setText, unlike clear(), also drops the undo history
    return password;
}

} // namespace veilnote
