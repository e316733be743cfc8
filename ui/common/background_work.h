// Work whose length someone else decides (a key derivation at the cost a file asks for, reading
// a file another program can swap, a recovery copy written to a slow disk) runs here on a worker
// thread, so that the windows never wait for it: they repaint, take keys and lock at once.
//
// The result comes back on the GUI thread to whoever started the work, unless they gave up on it
// meanwhile (the lock came, the user cancelled, the window closed, the application quit). A
// result nobody wants is dropped where it arrives, and whatever secret it held goes with the
// memory it leaves, which the allocator wipes. A key derivation in work given up on stops at
// once: the work carries a cancel token on its worker (veilnote/derive/cancel_token.h), and the
// derivation fails as if memory were short; the rest of the work runs on to its end. Work reports
// its failures in its result: it must not throw.
#pragma once

#include "veilnote/derive/cancel_token.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>
#include <type_traits>
#include <utility>

class QThreadPool;

namespace veilnote {

namespace detail {

// The GUI thread's end of one piece of work; it goes once the result was delivered or dropped.
class WorkWatch : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    // Gone without its result delivered (its receiver went): the work is not wanted.
    ~WorkWatch() override { cancel->cancel(); }
    bool abandoned = false;
    bool delivered = false;
    // Shared with the work on its worker.
    const std::shared_ptr<derive::CancelToken> cancel = std::make_shared<derive::CancelToken>();

signals:
    void ended();
};

QThreadPool& workers();
void countStarted();
void countEnded();

} // namespace detail

// A handle on work started with startWork; copies refer to the same work.
class WorkTicket {
public:
    WorkTicket() = default;
    explicit WorkTicket(detail::WorkWatch* watch) : watch_(watch) {}

    // Started, and neither delivered nor abandoned yet.
    bool isRunning() const { return watch_ != nullptr && !watch_->abandoned && !watch_->delivered; }
    // Its result is dropped when it comes; a key derivation it runs stops at once, and the rest
    // of the work runs to its end on its worker.
    void abandon();
    // Waits in an event loop of its own, as a modal dialog does, until the result has been
    // delivered: true then; false when the work was abandoned meanwhile (or never started).
    bool wait();

private:
    QPointer<detail::WorkWatch> watch_;
};

// Runs `work` on a worker thread. `done` gets its result on `receiver`'s thread, unless the
// ticket was abandoned or `receiver` has gone by then.
template <class Work, class Done> WorkTicket startWork(QObject* receiver, Work work, Done done) {
    using Result = std::invoke_result_t<Work&>;
    auto* watch = new detail::WorkWatch(receiver);
    auto* watcher = new QFutureWatcher<Result>(watch);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watch,
                     [watch, watcher, done = std::move(done)]() mutable {
                         if (!watch->abandoned) {
                             watch->delivered = true;
                             done(watcher->future().takeResult());
                         }
                         emit watch->ended();
                         watch->deleteLater();
                     });
    detail::countStarted();
    watcher->setFuture(QtConcurrent::run(
        &detail::workers(), [work = std::move(work), cancel = watch->cancel]() mutable {
            struct Ending {
                Ending() = default;
                Ending(const Ending&) = delete;
                Ending& operator=(const Ending&) = delete;
                ~Ending() { detail::countEnded(); }
            } ending;
            const derive::CancelScope scope(*cancel);
            return work();
        }));
    return WorkTicket(watch);
}

// Work started and not yet ended on its worker, abandoned work included.
int workInProgress();
// Waits, blocking, until no work is in progress: for tests that look at what is left in memory,
// and for the end of the program.
void waitForAllWork();

} // namespace veilnote
