/*
 * Runs a worker thread that makes blocking D-Bus calls, one key stroke at a time, and posts each
 * job's result to another thread. send() queues a job and wakes run(), which takes jobs in order
 * and passes each to sendAll() with the lock released, so callers never wait for the portal.
 * mutex_ guards jobs_, current_ and stopping_; the cancel flag is atomic because it is read
 * outside the lock.
 */
#include "portal_key_sender.h"

#include "portal_address.h"

#include <QDBusObjectPath>

#include <algorithm>

namespace veilnote::typing::wayland {
namespace {

constexpr std::uint32_t keyReleased = 0;
constexpr std::uint32_t keyPressed = 1;

QDBusMessage keyCall(const QString& session, const PortalKeySender::Stroke& stroke) {
    QDBusMessage call = remoteDesktopCall(QStringLiteral("NotifyKeyboardKeysym"));
    // Qt derives the D-Bus signature from the C++ types, so the object path, the signed keysym and
    // the unsigned state must keep exactly these types.
    call.setArguments({QVariant::fromValue(QDBusObjectPath(session)), QVariantMap(),
                       static_cast<int>(stroke.keysym), stroke.pressed ? keyPressed : keyReleased});
    return call;
}

} // namespace

// thread_ is declared last and so starts last: run() uses the mutex, the queue and the flags
// straight away.
PortalKeySender::PortalKeySender(QDBusConnection bus, QObject* context)
    : bus_(std::move(bus)), context_(context), thread_([this] { run(); }) {}

PortalKeySender::~PortalKeySender() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        // Jobs still queued are dropped without their `done` being called; the one being sent is
        // told to stop through its own flag.
        jobs_.clear();
        if (current_) {
            *current_ = true;
        }
    }
    wake_.notify_all();
    thread_.join();
}

PortalKeySender::Cancel PortalKeySender::send(const QString& session, std::vector<Stroke> strokes,
                                              std::function<void(const Result&)> done) {
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    {
        const std::lock_guard lock(mutex_);
        jobs_.push_back({session, std::move(strokes), std::move(done), cancel});
    }
    wake_.notify_all();
    return cancel;
}

void PortalKeySender::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) {
                return;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
            current_ = job.cancel;
        }
        const Result result = sendAll(job);
        {
            const std::lock_guard lock(mutex_);
            current_.reset();
        }
        // A cancelled job reports too, with `sent` false and an empty error, which tells it apart
        // from a failed call.
        QMetaObject::invokeMethod(
            context_, [done = std::move(job.done), result] { done(result); }, Qt::QueuedConnection);
    }
}

PortalKeySender::Result PortalKeySender::sendAll(const Job& job) {
    Result result;
    std::vector<std::chrono::milliseconds> holds;
    holds.reserve(job.strokes.size() / 2);
    auto pressedAt = std::chrono::steady_clock::now();
    for (const Stroke& stroke : job.strokes) {
        // Only ever stopped before a press: a key left down would be repeated without end.
        if (stroke.pressed && *job.cancel) {
            return result;
        }
        if (stroke.pressed) {
            pressedAt = std::chrono::steady_clock::now();
        }
        const QDBusMessage reply =
            bus_.call(keyCall(job.session, stroke), QDBus::Block, callTimeoutMs);
        if (reply.type() == QDBusMessage::ErrorMessage) {
            result.error = reply.errorMessage();
            return result;
        }
        // Assumes that each release follows its own press, as pressedAt remembers only the latest
        // one.
        if (!stroke.pressed) {
            holds.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - pressedAt));
        }
    }
    result.sent = true;
    result.keys = holds.size();
    if (!holds.empty()) {
        std::sort(holds.begin(), holds.end());
        // With an even count this is the upper of the two middle values: holds of 20, 30, 50 and
        // 90 ms give index 2, so 50.
        result.medianHold = holds[holds.size() / 2];
        result.longestHold = holds.back();
    }
    return result;
}

} // namespace veilnote::typing::wayland
