// The document's text area. What it copies to the clipboard or the X11 selection carries the
// desktop's password-manager hint, so clipboard managers and their histories leave it out.
// Ctrl+wheel asks for a zoom, which the window keeps in the settings.
#pragma once

#include <QPlainTextEdit>

namespace veilnote {

inline constexpr const char* passwordManagerHintFormat = "x-kde-passwordManagerHint";

class SecretTextEdit final : public QPlainTextEdit {
    Q_OBJECT

public:
    using QPlainTextEdit::QPlainTextEdit;

signals:
    void zoomRequested(int steps);

protected:
    QMimeData* createMimeDataFromSelection() const override;
    void wheelEvent(QWheelEvent* event) override;

private:
    int wheelRemainder_ = 0; // eighths of a degree not yet turned into a step
};

} // namespace veilnote
