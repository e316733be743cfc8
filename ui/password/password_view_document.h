// The sheet over a document window that gives a new document its password or unlocks one read
// from disk. Open it window-modal with open(); `finished` tells when it has gone, and `opened`
// that it went because it did its job.
//
// Checking a password takes as long as its key asks (about a second for the stronger format, far
// more on a busy machine), so it runs on a worker: meanwhile the sheet says what it does, its
// fields and buttons rest but Cancel, which stops the work and leaves the document as it was, and
// keys typed at it are held for the text: by a holder of the window's (setKeysHolder), which
// keeps them past a success for the window to hand to its text, or else by one of the sheet's
// own, which forgets them.
#pragma once

#include "common/background_work.h"
#include "password/keys_typed_meanwhile.h"
#include "password/logic/password_sheet_logic.h"
#include "password/password_presenter.h"

#include <QDialog>
#include <QTimer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpacerItem;
class QStackedWidget;
class QPushButton;

namespace veilnote {

class PasswordViewDocument : public PasswordDialog {
    Q_OBJECT

public:
    enum class Purpose {
        open,           // the window's first sheet: after every unlock attempt, the edited mark of
                        // the window it is over is cleared (markDocumentClean)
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
    // Keys typed while the sheet is busy are held by `holder` (the window's) from now on.
    void setKeysHolder(KeysTypedMeanwhile* holder);

    // Whether the new password keeps the document in the original format (version 5), which
    // every version reads but whose key is quick to guess; null when unlocking.
    QCheckBox* compatibleBox() const { return compatible_; }
    // How long the new password would hold against guessing, under the first field; null when
    // unlocking.
    QLabel* strengthLine() const { return strength_; }
    // What a busy sheet says it is doing ("Unlocking…"), beside a busy indicator.
    QLabel* busyLine() const { return busyText_; }

    // How long a sheet may be busy before it shows so: quick checks do not flicker.
    static constexpr int busyShownAfterMs = 150;

signals:
    // The sheet did its job and has gone: the document is open (or has its password), its value
    // stored. The keys typed while the password was checked are still held by the window's
    // holder, for its text.
    void opened();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    QLabel* makeNote(const QString& text);
    void fitMessage(const QString& text);
    DocumentFormat chosenFormat() const;
    void showStrength();
    void reserveStrengthRoom();
    void setBusy(bool busy);
    bool takeQueuedKeys();
    void passKeyboardBack();
    void cancelClicked();

    PasswordSheetLogic logic_;
    QCheckBox* compatible_ = nullptr;
    QLabel* strength_ = nullptr;
    QStackedWidget* statusLine_;
    QWidget* busyRow_;
    QLabel* busyText_;
    QSpacerItem* titleRoom_ = nullptr;
    WorkTicket work_;
    QTimer showBusy_;
    KeysTypedMeanwhile* typed_;
    int timesCleared_ = 0; // by a lock: an attempt under way is given up
};

} // namespace veilnote
