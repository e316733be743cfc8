// The history window: the saved versions of a document (version_history.h), newest first, with
// the local time each was kept, window-modal over the document window. The newest is shown at
// once, and the one chosen then: its container is read and decrypted on a worker with the
// document's password (or one that opened another version here), or with the password a version
// was saved under, which the user is asked for when they chose it (the password question,
// replaceable for tests). A version that does not open says why. Compare with Current… shows it
// against the document's text in the merge window's compare mode; Restore This Version accepts,
// and restoredText() gives the caller its text.
//
// The texts and passwords the window holds go when it closes, rejected (by the lock too) or
// accepted; after an accept only restoredText() is kept, for the caller to take.
#pragma once

#include "common/background_work.h"
#include "veilnote/document/version_history.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace veilnote {

struct OpenedVersion;

class HistoryDialog : public QDialog {
    Q_OBJECT

public:
    // Asks for a password over `parent`; nothing when the user cancels.
    using PasswordQuestion = std::function<std::optional<QString>(
        QWidget* parent, const QString& title, const QString& question)>;

    // `documentName` as the window names the document; `password` the one it has now;
    // `currentText` gives its text as it is when the user compares.
    HistoryDialog(QString documentPath, QString documentName, QString password,
                  std::function<QString()> currentText, VersionHistory history = VersionHistory(),
                  QWidget* parent = nullptr);
    ~HistoryDialog() override;

    // askPasswordInSheet unless replaced.
    void setPasswordQuestion(PasswordQuestion ask) { ask_ = std::move(ask); }

    // Still listing the versions, or opening the one chosen.
    bool isBusy() const { return ticket_.isRunning(); }
    // The text of the version restored, after an accept.
    QString restoredText() const { return restored_; }

    void done(int result) override;

signals:
    // The versions are listed (or found to be none).
    void listed();
    // What the chosen version gave is shown: its text, or why it is not.
    void versionShown();

private:
    void takeInVersions(QList<VersionHistory::Version> versions);
    void versionChosen(int row);
    // What a version that the passwords tried do not open leads to.
    enum class Attempt {
        chosen,   // the user chose it: its own password is asked for
        shown,    // shown without being chosen: the window offers to ask
        answered, // with the password the user gave: the window says it was not that
    };
    void openRow(int row, const QStringList& passwords, Attempt attempt, bool costlyAllowed);
    void takeIn(int row, OpenedVersion opened, const QStringList& passwords, Attempt attempt,
                bool costlyAllowed);
    void askItsPassword(int row);
    // The document's password, then those that opened other versions here.
    QStringList knownPasswords() const;
    void showMessage(const QString& text, bool busy = false);
    void showText(const QString& text);
    void compareWithCurrent();
    QString keptText(int row) const;
    void release();

    const QString documentPath_;
    const QString documentName_;
    QString password_;
    QStringList otherPasswords_; // those that opened versions here, newest first
    const std::function<QString()> currentText_;
    const VersionHistory history_;
    PasswordQuestion ask_;
    QList<VersionHistory::Version> versions_;
    WorkTicket ticket_;
    int opening_ = 0; // counts the versions chosen, so an answer to an older choice is dropped
    bool firstShown_ = false;    // the newest version is being put in view, not chosen
    bool costlyAllowed_ = false; // in the attempt that asks for the version's own password
    int openedRow_ = -1;
    QString opened_;
    QString restored_;

    QListWidget* list_;
    QStackedWidget* pages_;
    QLabel* message_;
    QProgressBar* busy_;
    QPushButton* enterPassword_;
    QPushButton* openAnyway_;
    QPlainTextEdit* text_;
    QLabel* textCut_;
    QPushButton* compare_;
    QPushButton* close_;
    QPushButton* restore_;
};

} // namespace veilnote
