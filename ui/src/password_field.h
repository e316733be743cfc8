// The widgets both password windows are made of.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace veilnote {

inline constexpr int passwordFieldWidth = 150;

// A secret entry: hidden text, no input-method prediction, labelled by its placeholder.
inline QLineEdit* makePasswordField(const QString& label, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setEchoMode(QLineEdit::Password);
    field->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                               Qt::ImhNoAutoUppercase);
    field->setPlaceholderText(label);
    field->setAccessibleName(label);
    field->setFixedWidth(passwordFieldWidth);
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
