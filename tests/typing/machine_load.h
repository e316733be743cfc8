// A loaded machine on purpose: busy processes beside the desktop under test, two per processor,
// as a busy CI machine or a user's build would have them. Each ends by itself after two minutes
// at the latest (`timeout`), should the test never end them.
#pragma once

#include <QProcess>
#include <QThread>

#include <memory>
#include <vector>

namespace veilnote::typing::test {

class MachineLoad {
public:
    MachineLoad() {
        const int count = 2 * std::max(1, QThread::idealThreadCount());
        for (int i = 0; i < count; ++i) {
            auto busy = std::make_unique<QProcess>();
            busy->start(QStringLiteral("timeout"),
                        {QStringLiteral("120"), QStringLiteral("sh"), QStringLiteral("-c"),
                         QStringLiteral("while :; do :; done")});
            busy_.push_back(std::move(busy));
        }
    }
    MachineLoad(const MachineLoad&) = delete;
    MachineLoad& operator=(const MachineLoad&) = delete;
    ~MachineLoad() { stop(); }

private:
    void stop() {
        // SIGTERM, which timeout hands on to its loop (a SIGKILL would leave the loop running).
        for (const auto& busy : busy_) {
            busy->terminate();
        }
        for (const auto& busy : busy_) {
            busy->waitForFinished();
        }
    }

    std::vector<std::unique_ptr<QProcess>> busy_;
};

} // namespace veilnote::typing::test
