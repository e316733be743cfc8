// The document's text area. What it copies to the clipboard or the X11 selection carries the
// desktop's password-manager hint, so clipboard managers and their histories leave it out, and
// is taken back when the window closes. Ctrl+wheel asks for a zoom, which the window keeps in the
// settings.
#pragma once

#include <QList>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>

namespace veilnote {

inline constexpr const char* passwordManagerHintFormat = "x-kde-passwordManagerHint";

class SecretTextEdit final : public QPlainTextEdit {
    Q_OBJECT

public:
    using QPlainTextEdit::QPlainTextEdit;

    // Clears the clipboard and the X11 selection where they still hold what this text area put
    // there; what others (this application's other windows included) put there since stays.
    void takeBackCopies();

signals:
    void zoomRequested(int steps);

protected:
    QMimeData* createMimeDataFromSelection() const override;
    void wheelEvent(QWheelEvent* event) override;

private:
    int wheelRemainder_ = 0;                   // eighths of a degree not yet turned into a step
    mutable QList<QPointer<QMimeData>> given_; // what it handed to the clipboard, while alive
};

} // namespace veilnote
