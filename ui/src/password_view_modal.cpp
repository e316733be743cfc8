/*
 * Asks for a password in a modal window and runs one encryption or decryption of a file on a
 * worker thread. submit() hands the fields to logic_, and a job it returns goes to the one-thread
 * pool; the watcher then brings the result to finishJob() on the window's thread. The worker and
 * the window share only progress_, through which byte counts come back and a cancel request goes
 * out. Cancelling during a job closes the window once the worker has stopped.
 */
#include "veilnote/ui/password_view_modal.h"

#include "password_field.h"
#include "veilnote/core/thread_state.h"
#include "veilnote/document/strings.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace veilnote {

namespace {
// The timer first fires one interval after it starts, so the bar appears about 600 ms into a job:
// 500 of delay and 100 for the first tick.
constexpr int progressDelayMs = 500;
constexpr int progressTickMs = 100;
} // namespace

// The callback given to logic_ closes the window as accepted. The window flags leave a title bar
// without the usual close button.
PasswordViewModal::PasswordViewModal(bool actionEncrypt, const QString& path, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      logic_(actionEncrypt, path, [this] { accept(); }), files_(new QLabel(this)),
      enter_(makePasswordField(localized(keys::password), this)), message_(makeMessageLine(this)),
      progressBar_(new QProgressBar(this)), cancel_(makeSheetButton(localized(keys::cancel), this)),
      submit_(makeSheetButton(localized(actionEncrypt ? keys::encrypt : keys::decrypt), this)),
      progressTimer_(new QTimer(this)) {
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(localized(actionEncrypt ? keys::encryptFile : keys::decryptFile));

    // Which file becomes which: names here, whole paths in the tooltip.
    const QString output = logic_.outputPath().value_or(QString());
    const QString names =
        localized(keys::toolFiles).arg(QFileInfo(path).fileName(), QFileInfo(output).fileName());
    files_->setText(files_->fontMetrics().elidedText(names, Qt::ElideMiddle, 236));
    files_->setToolTip(
        localized(keys::toolFiles)
            .arg(QFileInfo(path).absoluteFilePath(),
                 output.isEmpty() ? QString() : QFileInfo(output).absoluteFilePath()));
    files_->setAlignment(Qt::AlignHCenter);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(files_);
    layout->addWidget(new FieldLabel(enter_, this), 0, Qt::AlignHCenter);
    layout->addWidget(enter_, 0, Qt::AlignHCenter);
    connect(enter_, &QLineEdit::returnPressed, this, &PasswordViewModal::submit);
    if (actionEncrypt) {
        confirm_ = makePasswordField(localized(keys::repeat), this);
        layout->addWidget(new FieldLabel(confirm_, this), 0, Qt::AlignHCenter);
        layout->addWidget(confirm_, 0, Qt::AlignHCenter);
        connect(confirm_, &QLineEdit::returnPressed, this, &PasswordViewModal::submit);
    }
    // A long message wraps onto more lines instead of being cut. What the last attempt was told
    // no longer holds once a field changes.
    message_->setWordWrap(true);
    // confirm_ is null when decrypting. textEdited reports the user's edits only, so text set by
    // code leaves the message alone.
    for (QLineEdit* field : {enter_, confirm_}) {
        if (field != nullptr) {
            connect(field, &QLineEdit::textEdited, this, [this] {
                message_->clear();
                logic_.message.clear();
            });
        }
    }
    layout->addWidget(message_);
    progressBar_->setVisible(false);
    progressBar_->setTextVisible(true);
    layout->addWidget(progressBar_);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cancel_, 0, Qt::AlignVCenter);
    buttons->addWidget(submit_, 0, Qt::AlignVCenter);
    layout->addLayout(buttons);

    setFixedWidth(260);
    setMinimumHeight(170);
    resize(260, 170);

    orderTabs(enter_, confirm_, cancel_, submit_);
    connect(cancel_, &QPushButton::clicked, this, &PasswordViewModal::cancel);
    connect(submit_, &QPushButton::clicked, this, &PasswordViewModal::submit);

    progressTimer_->setInterval(progressTickMs);
    connect(progressTimer_, &QTimer::timeout, this, &PasswordViewModal::showProgress);
    // A pool of the window's own: its thread ends with the window, and with it whatever the
    // cryptography library kept for that thread.
    jobThread_ = new QThreadPool(this);
    jobThread_->setMaxThreadCount(1);
    job_ = new QFutureWatcher<FileToolOutcome>(this);
    connect(job_, &QFutureWatcher<FileToolOutcome>::finished, this, &PasswordViewModal::finishJob);
}

// How far the job is, and about how long the rest takes at the pace so far.
void PasswordViewModal::showProgress() {
    const auto total = progress_->totalBytes.load();
    const auto done = progress_->bytesRead.load();
    const double share = total == 0 ? 0.0 : std::min(1.0, double(done) / double(total));
    progressBar_->setVisible(true);
    progressBar_->setRange(0, 1000);
    progressBar_->setValue(static_cast<int>(1000.0 * share));
    // At 25% after 10 seconds the rest is 10 * 0.75 / 0.25 = 30 seconds. With nothing read yet
    // there is no pace to divide by, so 0 is shown.
    const double elapsed = double(jobClock_.elapsed()) / 1000.0;
    const int left =
        share > 0.0 ? static_cast<int>(std::lround(elapsed * (1.0 - share) / share)) : 0;
    progressBar_->setFormat(
        localized(keys::progressLeft).arg(static_cast<int>(share * 100.0)).arg(left));
}

PasswordViewModal::~PasswordViewModal() {
    // No job outlives the window: it stops at its next read, and nothing reaches the target.
    if (job_->isRunning()) {
        // Set before the wait, which would otherwise last as long as the whole job. The watcher
        // reports through the event loop, so finishJob() does not run during this wait.
        progress_->cancelRequested = true;
        job_->waitForFinished();
    }
}

void PasswordViewModal::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Over the editor window it was opened from, else in the middle of the screen.
    if (parentWidget() != nullptr) {
        // Half the window's size off the centre gives its top left corner: at 260 by 170,
        // rect().center() is (129, 84), so a centre of (500, 400) puts it at (371, 316).
        move(parentWidget()->window()->geometry().center() - rect().center());
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    // On a later turn, as the window has only just come on screen.
    QTimer::singleShot(0, enter_, [this] { enter_->setFocus(Qt::OtherFocusReason); });
}

void PasswordViewModal::render(std::optional<FocusedField> before) {
    message_->setText(logic_.message);
    moveFocus(before, logic_.focusedField, enter_, confirm_);
    selectFocusedField(enter_, confirm_);
}

void PasswordViewModal::submit() {
    // Return in either field and the button all lead here; progress_, pendingOutput_ and jobClock_
    // hold one job at a time.
    if (isWorking()) {
        return;
    }
    logic_.password = enter_->text();
    logic_.repeatedPassword = confirm_ != nullptr ? confirm_->text() : QString();
    const auto before = focusedFieldOf(enter_, confirm_);
    logic_.focusedField = before;

    std::optional<FileJob> job = logic_.submit();
    if (!job) {
        render(before);
        return;
    }
    // Without a choice in existing_ the job keeps the one logic_ gave it; format_ replaces the
    // job's in either case.
    if (existing_) {
        job->existing = *existing_;
    }
    job->format = format_;
    pendingOutput_ = job->output;
    // New for each job, so that an earlier cancel request or byte count does not carry over. The
    // worker's lambda holds a share, which keeps the raw pointer valid while runFileJob() uses it.
    progress_ = std::make_shared<FileToolProgress>();
    jobClock_.start();
    working_ = true;
    setWorking(true);
    job_->setFuture(QtConcurrent::run(jobThread_, [job = *job, progress = progress_] {
        FileToolOutcome outcome = runFileJob(job, progress.get());
        releaseThreadState(); // see background_work.cpp
        return outcome;
    }));
}

void PasswordViewModal::finishJob() {
    const FileToolOutcome outcome = job_->result();
    working_ = false;
    setWorking(false);
    emit jobFinished();
    // A cancel was waiting for the worker to stop: logic_ is not told the outcome and the window
    // closes now.
    if (closeWhenStopped_) {
        done(QDialog::Rejected);
        return;
    }
    const auto before = focusedFieldOf(enter_, confirm_);
    logic_.focusedField = before;
    // Set before complete(), which can close the window through the accept() callback.
    if (outcome.succeeded()) {
        writtenTo_ = pendingOutput_;
    }
    logic_.complete(outcome);
    render(before);
}

void PasswordViewModal::setWorking(bool working) {
    enter_->setEnabled(!working);
    if (confirm_ != nullptr) {
        confirm_->setEnabled(!working);
    }
    submit_->setEnabled(!working);
    if (working) {
        // Short operations finish without a progress bar flashing up.
        QTimer::singleShot(progressDelayMs, this, [this, job = ++jobNumber_] {
            // A delay left over from an earlier job must not count for a later one: if job 1 ends
            // at 300 ms and job 2 starts at 400, job 1's shot at 500 finds jobNumber_ at 2 and
            // does nothing, and job 2's comes at 900.
            if (isWorking() && job == jobNumber_) {
                progressTimer_->start();
            }
        });
    } else {
        // A tick after this would make the bar visible again.
        progressTimer_->stop();
        progressBar_->setVisible(false);
    }
}

void PasswordViewModal::cancel() {
    if (isWorking()) {
        // The worker stops at its next read; nothing reaches the target.
        progress_->cancelRequested = true;
        closeWhenStopped_ = true;
        return;
    }
    done(QDialog::Rejected);
}

// Used when the windows are locked. logic_ holds the passwords too, so it is passed along with the
// fields; a running job is not stopped.
void PasswordViewModal::clearFields() {
    clearPasswordFields(enter_, confirm_, logic_);
}

// QDialog sends Escape and a close of the window here; going through cancel() keeps the window
// open until a running job has stopped. cancel() ends with done(), as calling reject() would loop.
void PasswordViewModal::reject() {
    cancel();
}

} // namespace veilnote
