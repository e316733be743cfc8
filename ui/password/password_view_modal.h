// The file tool's password window: application-modal, 260 × 170, titled "encrypt file" or
// "decrypt file", without a close button. The operation runs on a thread of the window's own, so
// the window stays responsive; after about half a second it shows its progress, and Cancel stops
// it.
#pragma once

#include "password/logic/password_modal_logic.h"
#include "password/password_presenter.h"

#include "veilnote/derive/cancel_token.h"
#include "veilnote/os/output_file.h"

#include <QDialog>

#include <QElapsedTimer>
#include <QFutureWatcher>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QThreadPool;
class QTimer;

namespace veilnote {

class PasswordViewModal : public PasswordDialog {
    Q_OBJECT

public:
    // parent: the editor window it opens over, if any.
    PasswordViewModal(bool actionEncrypt, const QString& path, QWidget* parent = nullptr);
    ~PasswordViewModal() override;

    // Whether a file at the output path may be replaced, as the user answered before the
    // window opened (showPasswordWindow asks). Without an answer, an existing output is replaced.
    void setExistingOutput(os::ExistingOutput existing) { existing_ = existing; }
    // The format a container is encrypted in; the original one unless set.
    void setFormat(const DocumentFormat& format) { format_ = format; }
    // Whether a container's key whose cost needs consent is derived: only when the user agreed
    // before the window opened (showPasswordWindow asks); refused otherwise.
    void setCostlyKeys(CostlyKeys costly) { costly_ = costly; }
    // The output written by the last successful job; empty before one.
    const QString& writtenTo() const { return writtenTo_; }

    void submit();
    // Cancel: stops a running operation (nothing is written), then closes.
    void cancel();
    // Empties both fields and forgets what was submitted from them; a running job keeps the
    // password it was given until it ends.
    void clearFields();

    bool isWorking() const { return working_; }

    QProgressBar* progressBar() const { return progressBar_; }
    QLabel* filesLine() const { return files_; }
    // Shown when the container to decrypt is of the original format, whose key is quick to guess.
    QLabel* formatNote() const { return formatNote_; }

signals:
    void jobFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void finishJob();
    void setWorking(bool working);
    void showProgress();
    void noteOriginalFormat(const QString& path);

    PasswordModalLogic logic_;
    QLabel* files_;
    QLabel* formatNote_;
    QProgressBar* progressBar_;
    QTimer* progressTimer_;

    std::optional<os::ExistingOutput> existing_;
    DocumentFormat format_;
    CostlyKeys costly_ = CostlyKeys::refused;
    QString writtenTo_;
    QString pendingOutput_;
    std::optional<FocusedField> focusBefore_; // where the focus was when the job was asked for
    // Since the key was ready and the data began to flow, and how far it was then: the time left
    // is told from the pace after the key, whose derivation says nothing of the file's.
    QElapsedTimer flowClock_;
    double shareAtFlow_ = 0.0;
    // Shared with the job, which sees nothing else of the window: its outcome comes back through
    // the watcher, a child of the window, so a window gone before the end hears nothing.
    std::shared_ptr<FileToolProgress> progress_;
    // Stops the job's key derivation: Cancel, and the window going.
    std::shared_ptr<derive::CancelToken> jobCancel_;
    QThreadPool* jobThread_;
    QFutureWatcher<FileToolOutcome>* job_;
    bool working_ = false;
    bool closeWhenStopped_ = false;
    int jobNumber_ = 0;
};

} // namespace veilnote
