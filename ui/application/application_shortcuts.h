// Lock and Quit act from every window of the application: a document window, and also the busy
// password sheet, a question, a file dialog or the Tools window, whose own loops keep the
// document windows' shortcuts from acting. Someone walking up while a password is checked gets
// a lock, not the document opened on screen.
#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>

namespace veilnote {

class ApplicationShortcuts final : public QObject {
    Q_OBJECT

public:
    // Watches every key event of the application (an application event filter).
    explicit ApplicationShortcuts(QObject* parent = nullptr);
    ~ApplicationShortcuts() override;
    ApplicationShortcuts(const ApplicationShortcuts&) = delete;
    ApplicationShortcuts& operator=(const ApplicationShortcuts&) = delete;

signals:
    void lockPressed();
    void quitPressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QKeySequence> lock_;
    QList<QKeySequence> quit_;
};

} // namespace veilnote
