// The sheet over a document window that gives a new document its password or unlocks one read
// from disk. Open it window-modal with open(); `finished` tells when it has gone.
#pragma once

#include "veilnote/document/password_sheet.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpacerItem;
class QPushButton;

namespace veilnote {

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

    void submit();
    // Titles the sheet after what it does to which document ("Unlock notes.vnote").
    void setDocumentName(const QString& name);
    // Empties both fields and forgets what was submitted from them, undo history included.
    void clearFields();

    QLineEdit* enterField() const { return enter_; }
    QLineEdit* confirmField() const { return confirm_; } // null when unlocking
    // Whether the new password makes the document of the stronger format; null when unlocking.
    QCheckBox* strongerBox() const { return stronger_; }
    QLabel* messageLine() const { return message_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* submitButton() const { return submit_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    PasswordSheetLogic logic_;
    QLineEdit* enter_;
    QLineEdit* confirm_ = nullptr;
    QCheckBox* stronger_ = nullptr;
    QLabel* message_;
    QPushButton* cancel_;
    QPushButton* submit_;
    QSpacerItem* titleRoom_ = nullptr;
};

} // namespace veilnote
