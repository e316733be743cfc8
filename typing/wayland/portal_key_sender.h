// Sends key strokes to the RemoteDesktop portal from a thread of its own. Each stroke goes out
// once the portal has answered the one before (the portal handles calls side by side and would
// reorder keys sent together), and the release of a key goes out the moment its press is
// answered: on a loaded machine the GUI thread's turn could come hundreds of milliseconds later,
// and a key held past the desktop's repeat delay is repeated by the desktop.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace veilnote::typing::wayland {

class PortalKeySender {
public:
    struct Stroke {
        std::uint32_t keysym;
        bool pressed;
    };
    struct Result {
        bool sent = false;
        QString error; // the portal's, when a call failed
        // The longest time from sending a press to the answer to its release, and the median.
        std::chrono::milliseconds longestHold{0};
        std::chrono::milliseconds medianHold{0};
        std::size_t keys = 0;
    };
    // Stops what is being sent (a key down is still released) when set.
    using Cancel = std::shared_ptr<std::atomic<bool>>;

    // Results are handed to `context`'s thread; none comes once `context` has gone.
    PortalKeySender(QDBusConnection bus, QObject* context);
    // Waits for the call in flight; a key that is down is released first.
    ~PortalKeySender();
    PortalKeySender(const PortalKeySender&) = delete;
    PortalKeySender& operator=(const PortalKeySender&) = delete;

    // Sends the strokes in the session after those sent before; `done` follows on the
    // context's thread.
    Cancel send(const QString& session, std::vector<Stroke> strokes,
                std::function<void(const Result&)> done);

    // How long one key call may take before it counts as failed.
    static constexpr int callTimeoutMs = 10000;

private:
    struct Job {
        QString session;
        std::vector<Stroke> strokes;
        std::function<void(const Result&)> done;
        Cancel cancel;
    };

    void run();
    Result sendAll(const Job& job);

    QDBusConnection bus_;
    QObject* context_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    Cancel current_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace veilnote::typing::wayland
