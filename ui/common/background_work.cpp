#include "common/background_work.h"

#include "veilnote/core/thread_state.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <atomic>

namespace veilnote {
namespace {

std::atomic<int> inProgress{0};

// Key derivations of two windows may run side by side with a recovery copy being written: the
// pool does not make the short work wait behind the long.
constexpr int mostWorkers = 8;

} // namespace

namespace detail {

QThreadPool& workers() {
    // Owned by the application, whose end waits for the work still running.
    static QPointer<QThreadPool> pool;
    if (pool == nullptr) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(mostWorkers);
    }
    return *pool;
}

void countStarted() {
    inProgress.fetch_add(1);
}

void countEnded() {
    // On the worker, at the end of its job. A pool thread's end can race the program's: the
    // cryptography library's state for it goes now, not in a thread destructor that may come
    // after the library has cleaned up.
    releaseThreadState();
    inProgress.fetch_sub(1);
}

} // namespace detail

void WorkTicket::abandon() {
    if (watch_ == nullptr || watch_->abandoned || watch_->delivered) {
        return;
    }
    watch_->abandoned = true;
    watch_->cancel->cancel();
    emit watch_->ended();
    watch_->deleteLater();
}

bool WorkTicket::wait() {
    if (!isRunning()) {
        return watch_ != nullptr && watch_->delivered;
    }
    bool delivered = false;
    QEventLoop loop;
    const QPointer<detail::WorkWatch> watch = watch_;
    QObject::connect(watch, &detail::WorkWatch::ended, &loop, [&] {
        delivered = watch != nullptr && watch->delivered;
        loop.quit();
    });
    loop.exec();
    // The application quitting ends every event loop: the work is then given up.
    if (!delivered) {
        abandon();
    }
    return delivered;
}

int workInProgress() {
    return inProgress.load();
}

void waitForAllWork() {
    detail::workers().waitForDone();
}

} // namespace veilnote
