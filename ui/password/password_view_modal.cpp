#include "password/password_view_modal.h"

#include "common/background_work.h"
#include "common/window_texts.h"
#include "password/password_field.h"
#include "password/password_presenter.h"
#include "veilnote/core/secret_stream.h"
#include "veilnote/core/thread_state.h"
#include "veilnote/document/regular_file.h"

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
constexpr int progressDelayMs = 500;
constexpr int progressTickMs = 100;
} // namespace

PasswordViewModal::PasswordViewModal(bool actionEncrypt, const QString& path, QWidget* parent)
    : PasswordDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      logic_(actionEncrypt, path, [this] { accept(); }), files_(new QLabel(this)),
      formatNote_(new QLabel(localized(keys::originalFormatFile), this)),
      progressBar_(new QProgressBar(this)), progressTimer_(new QTimer(this)) {
    form_ = new PasswordPresenter(this, logic_,
                                  {localized(keys::password),
                                   actionEncrypt ? localized(keys::repeat) : QString(),
                                   localized(actionEncrypt ? keys::encrypt : keys::decrypt)},
                                  passwordFieldLargestWidth);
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
    formatNote_->setWordWrap(true);
    formatNote_->setAlignment(Qt::AlignHCenter);
    formatNote_->setVisible(false);
    layout->addWidget(formatNote_);
    if (!actionEncrypt) {
        noteOriginalFormat(path);
    }
    layout->addWidget(form_->enterLabel(), 0, Qt::AlignHCenter);
    layout->addWidget(enterField(), 0, Qt::AlignHCenter);
    if (confirmField() != nullptr) {
        layout->addWidget(form_->confirmLabel(), 0, Qt::AlignHCenter);
        layout->addWidget(confirmField(), 0, Qt::AlignHCenter);
    }
    // A long message wraps onto more lines instead of being cut.
    messageLine()->setWordWrap(true);
    layout->addWidget(messageLine());
    progressBar_->setVisible(false);
    progressBar_->setTextVisible(true);
    layout->addWidget(progressBar_);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cancelButton(), 0, Qt::AlignVCenter);
    buttons->addWidget(submitButton(), 0, Qt::AlignVCenter);
    layout->addLayout(buttons);

    setFixedWidth(260);
    setMinimumHeight(170);
    resize(260, 170);

    connect(form_, &PasswordPresenter::submitRequested, this, &PasswordViewModal::submit);
    connect(form_, &PasswordPresenter::cancelRequested, this, &PasswordViewModal::cancel);

    progressTimer_->setInterval(progressTickMs);
    connect(progressTimer_, &QTimer::timeout, this, &PasswordViewModal::showProgress);
    // A pool of the window's own: its thread ends with the window, and with it whatever the
    // cryptography library kept for that thread.
    jobThread_ = new QThreadPool(this);
    jobThread_->setMaxThreadCount(1);
    job_ = new QFutureWatcher<FileToolOutcome>(this);
    connect(job_, &QFutureWatcher<FileToolOutcome>::finished, this, &PasswordViewModal::finishJob);
}

// The container's header says its format; read on a worker, as every file another program may
// have swapped for something slow is. Said once, in the window, before the password is asked.
void PasswordViewModal::noteOriginalFormat(const QString& path) {
    startWork(
        this,
        [path] {
            QFile file(path);
            if (openRegularFile(file, QIODevice::ReadOnly)) {
                return false;
            }
            const QByteArray head = file.read(static_cast<qint64>(containerHeaderBytes));
            const auto header =
                describeContainer(reinterpret_cast<const unsigned char*>(head.constData()),
                                  static_cast<std::size_t>(head.size()));
            return header && !header->strong && header->version >= oldestReadableVersion &&
                   header->version < newestReadableVersion;
        },
        [this](bool original) { formatNote_->setVisible(original); });
}

// How far the job is, and about how long the rest takes at the pace so far; while the key is
// derived, only that the password is being checked.
void PasswordViewModal::showProgress() {
    progressBar_->setVisible(true);
    progressBar_->setRange(0, 1000);
    if (!progress_->keyReady.load()) {
        progressBar_->setValue(0);
        progressBar_->setFormat(localized(keys::checkingPassword));
        return;
    }
    const auto total = progress_->totalBytes.load();
    const auto done = progress_->bytesRead.load();
    const double share = total == 0 ? 0.0 : std::min(1.0, double(done) / double(total));
    if (!flowClock_.isValid()) {
        flowClock_.start();
        shareAtFlow_ = share;
    }
    progressBar_->setValue(static_cast<int>(1000.0 * share));
    const double elapsed = double(flowClock_.elapsed()) / 1000.0;
    const double gone = share - shareAtFlow_;
    // Never "0 seconds left" while something is: the last second rounds up.
    const int left =
        gone > 0.0 ? std::max(1, static_cast<int>(std::ceil(elapsed * (1.0 - share) / gone))) : 1;
    progressBar_->setFormat(
        localized(keys::progressLeft).arg(static_cast<int>(share * 100.0)).arg(left));
}

PasswordViewModal::~PasswordViewModal() {
    // No job outlives the window: it stops at its next read, and nothing reaches the target.
    if (job_->isRunning()) {
        progress_->cancelRequested = true;
        jobCancel_->cancel();
        job_->waitForFinished();
    }
}

void PasswordViewModal::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Over the editor window it was opened from, else in the middle of the screen.
    if (parentWidget() != nullptr) {
        move(parentWidget()->window()->geometry().center() - rect().center());
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    // On a later turn, as the window has only just come on screen.
    QTimer::singleShot(0, enterField(), [this] { enterField()->setFocus(Qt::OtherFocusReason); });
}

void PasswordViewModal::submit() {
    if (isWorking()) {
        return;
    }
    const auto before = form_->takeFields();
    std::optional<FileJob> job = logic_.submit();
    if (!job) {
        form_->showOutcome(before);
        return;
    }
    focusBefore_ = before;
    if (existing_) {
        job->existing = *existing_;
    }
    job->format = format_;
    job->costly = costly_;
    pendingOutput_ = job->output;
    progress_ = std::make_shared<FileToolProgress>();
    jobCancel_ = std::make_shared<derive::CancelToken>();
    flowClock_.invalidate();
    working_ = true;
    setWorking(true);
    job_->setFuture(
        QtConcurrent::run(jobThread_, [job = *job, progress = progress_, cancel = jobCancel_] {
            const derive::CancelScope scope(*cancel);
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
    if (closeWhenStopped_) {
        done(QDialog::Rejected);
        return;
    }
    logic_.focusedField = focusBefore_;
    if (outcome.succeeded()) {
        writtenTo_ = pendingOutput_;
    }
    logic_.complete(outcome);
    form_->showOutcome(focusBefore_);
}

void PasswordViewModal::setWorking(bool working) {
    form_->setBusy(working);
    if (working) {
        // Short operations finish without a progress bar flashing up.
        QTimer::singleShot(progressDelayMs, this, [this, job = ++jobNumber_] {
            if (isWorking() && job == jobNumber_) {
                progressTimer_->start();
            }
        });
    } else {
        progressTimer_->stop();
        progressBar_->setVisible(false);
    }
}

void PasswordViewModal::cancel() {
    if (isWorking()) {
        // The worker stops at its next read, or its key's derivation at once; nothing reaches
        // the target.
        progress_->cancelRequested = true;
        jobCancel_->cancel();
        closeWhenStopped_ = true;
        return;
    }
    done(QDialog::Rejected);
}

void PasswordViewModal::clearFields() {
    form_->clearFields();
}

void PasswordViewModal::reject() {
    cancel();
}

} // namespace veilnote
