// A password field with an eye at its end that shows and hides what was typed. Shown or not,
// the password never leaves the field: no copy, no cut, no dragging, and (on X11) no primary
// selection, which Qt otherwise fills with whatever visible text is selected.
#pragma once

#include <QLabel>
#include <QLineEdit>

class QAction;

namespace veilnote {

class PasswordLineEdit final : public QLineEdit {
    Q_OBJECT

public:
    explicit PasswordLineEdit(QWidget* parent = nullptr);

    bool isRevealed() const { return echoMode() == QLineEdit::Normal; }
    void setRevealed(bool revealed);
    QAction* revealAction() const { return reveal_; }

protected:
    bool event(QEvent* event) override;

private:
    QAction* reveal_;
};

// The name of a field, always above it: a placeholder alone is gone once the user types, and
// which of two hidden fields is which must never be a guess.
class FieldLabel final : public QLabel {
    Q_OBJECT

public:
    FieldLabel(QLineEdit* field, QWidget* parent);
};

} // namespace veilnote
