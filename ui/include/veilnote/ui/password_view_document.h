// The sheet over a document window that gives a new document its password or unlocks one read
// from disk. Open it window-modal with open(); `finished` tells when it has gone.
//
// Checking a password takes as long as its key asks (about a second for the stronger format, far
// more on a busy machine), so it runs on a worker: meanwhile the sheet says what it does, its
// fields and buttons rest but Cancel, which stops the work and leaves the document as it was, and
// keys typed at it are held for the text (keysTypedMeanwhile).
#pragma once

#include "veilnote/document/password_sheet.h"
#include "veilnote/ui/background_work.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpacerItem;
class QStackedWidget;
class QPushButton;

namespace veilnote {

class KeysTypedMeanwhile;

class PasswordViewDocument : public QDialog {
    Q_OBJECT

public:
    enum class Purpose {
        open,           // the window's first sheet: every unlock attempt clears the edited mark
        unlockAgain,    // a locked window's sheet: the window keeps the mark it had when locked
        changePassword, // a new password for an unlocked document, asked twice
    };

    PasswordViewDocument(Binding<VeilnoteDocument> document, Binding<bool> unlocked, bool isNew,
                         QWidget* parent, SecretCodec codec = {}, Purpose purpose = Purpose::open);

    // Checks the fields and starts checking the password; the sheet is busy until that is done.
    void submit();
    // Checking a password submitted, until its result has come.
    bool isBusy() const { return work_.isRunning(); }
    // Stops the work of a busy sheet: its result is dropped when it comes, the keys typed
    // meanwhile are forgotten, and the fields take input again.
    void stopWork();
    // Titles the sheet after what it does to which document ("Unlock notes.vnote").
    void setDocumentName(const QString& name);
    // Empties both fields and forgets what was submitted from them, undo history included; a
    // busy sheet stops its work first (a lock).
    void clearFields();
    // Where the keys typed while the sheet was busy go once it succeeded: typed into `text`, in
    // order, on a later turn than anything the success queued (the clean marker included).
    // Without it they are forgotten.
    void setTextForTypedKeys(QWidget* text) { text_ = text; }

    QLineEdit* enterField() const { return enter_; }
    QLineEdit* confirmField() const { return confirm_; } // null when unlocking
    // Whether the new password makes the document of the stronger format; null when unlocking.
    QCheckBox* strongerBox() const { return stronger_; }
    QLabel* messageLine() const { return message_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* submitButton() const { return submit_; }
    // What a busy sheet says it is doing ("Unlocking…"), beside a busy indicator.
    QLabel* busyLine() const { return busyText_; }

    // How long a sheet may be busy before it shows so: quick checks do not flicker.
    static constexpr int busyShownAfterMs = 150;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    QLabel* makeNote(const QString& text);
    void setMessage(const QString& text);
    void setBusy(bool busy);
    void showOutcome(std::optional<FocusedField> before);
    void cancelClicked();

    PasswordSheetLogic logic_;
    QLineEdit* enter_;
    QLineEdit* confirm_ = nullptr;
    QCheckBox* stronger_ = nullptr;
    QLabel* message_;
    QStackedWidget* statusLine_;
    QWidget* busyRow_;
    QLabel* busyText_;
    QPushButton* cancel_;
    QPushButton* submit_;
    QSpacerItem* titleRoom_ = nullptr;
    WorkTicket work_;
    QTimer showBusy_;
    KeysTypedMeanwhile* typed_;
    QPointer<QWidget> text_;
};

} // namespace veilnote
