// The document's text area. What it copies to the clipboard or the X11 selection carries the
// desktop's password-manager hint, so clipboard managers and their histories leave it out.
#pragma once

#include <QPlainTextEdit>

namespace veilnote {

inline constexpr const char* passwordManagerHintFormat = "x-kde-passwordManagerHint";

class SecretTextEdit final : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    QMimeData* createMimeDataFromSelection() const override;
};

} // namespace veilnote
