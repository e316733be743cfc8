// A bar above a document's text that tells of something about the document and offers what to
// do about it, as the desktop's other editors do: a message and a few buttons, in the colours of
// a tooltip so that it stands apart from the text.
#pragma once

#include <QFrame>

#include <functional>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace veilnote {

class NoticeBar : public QFrame {
    Q_OBJECT

public:
    explicit NoticeBar(QWidget* parent = nullptr);

    QLabel* message() const { return message_; }

protected:
    // A button at the bar's end; choosing it hides the bar, then runs `chosen`.
    QPushButton* addChoice(const QString& text, std::function<void()> chosen);
    void setMessage(const QString& text);

private:
    QLabel* message_;
    QHBoxLayout* row_;
};

} // namespace veilnote
