// The questions the document machinery asks the user, behind an interface so that tests can
// answer them.
#pragma once

#include "veilnote/document/key_cost.h"

#include <QString>
#include <QStringList>

#include <optional>

class QDateTime;
class QWidget;

namespace veilnote {

class DocumentPrompts {
public:
    enum class CloseAnswer { save, discard, cancel };
    enum class ChangedAnswer {
        overwrite,      // the file still opens with the document's password
        useItsPassword, // save under the password the file has now (asked for next)
        keepMyPassword, // save under the document's own password, knowingly
        saveElsewhere,
        cancel,
    };
    enum class RecoveryAnswer {
        restore,
        discard,
        later, // no answer (the question was closed, by the lock say): the copy stays, to be
               // offered again
    };
    // Whether the file changed on disk still opens with the document's password.
    enum class PasswordOnDisk {
        same,
        other,
        locked,      // a locked window cannot tell: its password is not known
        uncheckable, // the file cannot be read, or its key would cost far more than Veilnote's
    };

    virtual ~DocumentPrompts() = default;

    // Files to open; empty when the user cancels.
    virtual QStringList askOpenPaths(QWidget* parent) = 0;
    // Where to save a document; nothing when the user cancels.
    virtual std::optional<QString> askSavePath(QWidget* parent, const QString& suggestion) = 0;
    // Whether to save an edited document before its window closes.
    virtual CloseAnswer askSaveChanges(QWidget* parent, const QString& documentName) = 0;
    // The file was changed by another program since this window read or saved it. Overwrite is
    // offered only when its password is the same; Use Its Password only when it is another.
    virtual ChangedAnswer askChangedOnDisk(QWidget* parent, const QString& documentName,
                                           PasswordOnDisk password) = 0;
    // The password the file on disk has now; nothing when the user cancels.
    virtual std::optional<QString> askPasswordOnDisk(QWidget* parent,
                                                     const QString& documentName) = 0;
    // A sync engine's copy of the document does not open with the document's password: the one
    // it was saved under; nothing when the user cancels.
    virtual std::optional<QString> askCopyPassword(QWidget* parent, const QString& documentName,
                                                   const QString& copyName) = 0;
    // Whether to replace the file at path; false leaves it alone.
    virtual bool confirmReplace(QWidget* parent, const QString& path) = 0;
    // A line number between 1 and last; nothing when the user cancels.
    virtual std::optional<int> askLineNumber(QWidget* parent, int current, int last) = 0;
    // Unsaved changes to a document, kept by an editor that ended, were found.
    virtual RecoveryAnswer askRestore(QWidget* parent, const QString& documentName,
                                      const QDateTime& writtenAt) = 0;
    // Unsaved changes were found that were kept under another password than the document has
    // now (changed since): the password they open with; nothing keeps them for later.
    virtual std::optional<QString> askRecoveryPassword(QWidget* parent, const QString& documentName,
                                                       const QDateTime& writtenAt) = 0;
    // The document's key asks for far more memory or time than Veilnote's own (key_cost.h):
    // whether to derive it anyway. No is the answer unless the user says yes.
    virtual bool allowCostlyKey(QWidget* parent, const QString& documentName,
                                const KeyCost& cost) = 0;
    // Reloading the file would throw away the window's unsaved edits (Undo brings them back):
    // whether to go on.
    virtual bool confirmReload(QWidget* parent, const QString& documentName) = 0;
    virtual void showError(QWidget* parent, const QString& message, const QString& detail) = 0;
};

// File dialogs and message boxes.
class DialogPrompts final : public DocumentPrompts {
public:
    QStringList askOpenPaths(QWidget* parent) override;
    std::optional<QString> askSavePath(QWidget* parent, const QString& suggestion) override;
    CloseAnswer askSaveChanges(QWidget* parent, const QString& documentName) override;
    ChangedAnswer askChangedOnDisk(QWidget* parent, const QString& documentName,
                                   PasswordOnDisk password) override;
    std::optional<QString> askPasswordOnDisk(QWidget* parent, const QString& documentName) override;
    std::optional<QString> askCopyPassword(QWidget* parent, const QString& documentName,
                                           const QString& copyName) override;
    bool confirmReplace(QWidget* parent, const QString& path) override;
    std::optional<int> askLineNumber(QWidget* parent, int current, int last) override;
    RecoveryAnswer askRestore(QWidget* parent, const QString& documentName,
                              const QDateTime& writtenAt) override;
    std::optional<QString> askRecoveryPassword(QWidget* parent, const QString& documentName,
                                               const QDateTime& writtenAt) override;
    bool allowCostlyKey(QWidget* parent, const QString& documentName, const KeyCost& cost) override;
    bool confirmReload(QWidget* parent, const QString& documentName) override;
    void showError(QWidget* parent, const QString& message, const QString& detail) override;
};

} // namespace veilnote
