// The widgets the password windows and questions are made of.
#pragma once

#include "password/password_line_edit.h"
#include "veilnote/document/strings.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QValidator>

#include <algorithm>

namespace veilnote {

inline constexpr int passwordFieldWidth = 150;
inline constexpr int passwordFieldLargestWidth = 236; // what the Tools window has room for
// A password of this many characters stays in view whole (where the window has the room).
inline constexpr int passwordCharactersInView = 24;

// Refuses a NUL character (pasted, say): the password goes to the container as a
// zero-terminated string, and would silently end there.
class NoNulValidator final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        return input.contains(QChar(u'\0')) ? Invalid : Acceptable;
    }
};

// A secret entry: hidden text (an eye shows it), no input-method prediction, named by `label`
// (its FieldLabel and its placeholder). At most `largest` pixels wide.
inline QLineEdit* makePasswordField(const QString& label, QWidget* parent,
                                    int largest = passwordFieldLargestWidth) {
    auto* field = new PasswordLineEdit(parent);
    field->setValidator(new NoNulValidator(field));
    field->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                               Qt::ImhNoAutoUppercase);
    field->setPlaceholderText(label);
    field->setAccessibleName(label);
    // Room beside the eye for a password of a good length, hidden or shown, and for the
    // placeholder, in any language and at any scale; both fields alike.
    const QFontMetrics metrics = field->fontMetrics();
    const int eyeRoom = 2 * metrics.height() + 12;
    const QChar hidden(
        field->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, field));
    const int characters = passwordCharactersInView *
                           std::max(metrics.horizontalAdvance(hidden), metrics.averageCharWidth());
    const int wanted = std::max(characters, metrics.horizontalAdvance(label)) + eyeRoom;
    field->setFixedWidth(std::min(largest, std::max(passwordFieldWidth, wanted)));
    field->setAlignment(Qt::AlignHCenter);
    return field;
}

// The red line under the fields.
inline QLabel* makeMessageLine(QWidget* parent) {
    auto* line = new QLabel(parent);
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    line->setPalette(palette);
    line->setAlignment(Qt::AlignHCenter);
    return line;
}

// Return belongs to the fields: a button must never become the default and take it too.
inline QPushButton* makeSheetButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

} // namespace veilnote
