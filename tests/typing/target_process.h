// A client on the desktop under test that receives typed text (the typing target, a terminal),
// for the tests that type into real clients: it is started, brought forward, read back and
// ended in the same way on every desktop.
#pragma once

#include "veilnote/typing/desktop.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

namespace veilnote::typing::test {

class TargetProcess {
public:
    // How often to look for the application in front, and after how many looks to ask the
    // desktop to activate it when a busy machine keeps it back; 60 s in all.
    struct Patience {
        int lookEveryMs;
        int activateEvery;
    };

    TargetProcess(Desktop& desktop, Patience patience) : desktop_(desktop), patience_(patience) {}
    TargetProcess(const TargetProcess&) = delete;
    TargetProcess& operator=(const TargetProcess&) = delete;
    ~TargetProcess() { stop(); }

    std::optional<RunningApplication> find(const QString& identifier) const {
        for (const RunningApplication& app : desktop_.runningApplications()) {
            if (app.identifier == identifier) {
                return app;
            }
        }
        return std::nullopt;
    }

    // Waits until the application with this identifier is frontmost with the keyboard.
    std::optional<RunningApplication> waitForFrontmost(const QString& identifier) {
        const int looks = 60000 / patience_.lookEveryMs;
        for (int look = 1; look <= looks; ++look) {
            auto app = desktop_.frontmostApplication();
            if (app && app->identifier == identifier && desktop_.holdsInputFocus(*app)) {
                return app;
            }
            if (look % patience_.activateEvery == 0) {
                if (const auto running = find(identifier)) {
                    desktop_.activate(*running);
                }
            }
            QTest::qWait(patience_.lookEveryMs);
        }
        return std::nullopt;
    }

    // Starts `program` (by default the typing target), whose first argument is the file it
    // writes what it receives to, and waits until `identifier` is frontmost.
    std::optional<RunningApplication>
    start(const QString& identifier, const QStringList& moreArguments = {},
          const QString& program = QStringLiteral(VEILNOTE_TYPING_TARGET),
          const QStringList& firstArguments = {},
          const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
        launch(moreArguments, program, firstArguments, environment);
        return waitForFrontmost(identifier);
    }

    // Starts it without waiting, for desktops that do not say which application is in front.
    void launch(const QStringList& moreArguments = {},
                const QString& program = QStringLiteral(VEILNOTE_TYPING_TARGET),
                const QStringList& firstArguments = {},
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
        stop();
        output_ = dir_.filePath(QStringLiteral("received.txt"));
        QFile::remove(output_);
        QFile::remove(keyboardMarker());
        process_ = std::make_unique<QProcess>();
        errors_.clear();
        process_->setProcessEnvironment(environment);
        process_->start(program, firstArguments + QStringList{output_} + moreArguments);
    }

    // Whether the typing target says it has the keyboard.
    bool hasKeyboard() const { return !output_.isEmpty() && QFile::exists(keyboardMarker()); }

    QString received() const {
        QFile file(output_);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    const QString& outputPath() const { return output_; }

    // How many key repeats the typing target has left out so far (it says so on standard error):
    // keys the desktop repeated because a release came late.
    int repeatsLeftOut() {
        if (process_) {
            errors_ += process_->readAllStandardError();
        }
        return static_cast<int>(errors_.count("left out a key repeat"));
    }
    bool running() const { return process_ != nullptr; }

    void stop() {
        if (process_) {
            process_->kill();
            process_->waitForFinished();
            process_.reset();
            QFile::remove(keyboardMarker());
        }
    }

private:
    QString keyboardMarker() const { return output_ + QStringLiteral(".keyboard"); }

    Desktop& desktop_;
    Patience patience_;
    QTemporaryDir dir_;
    std::unique_ptr<QProcess> process_;
    QString output_;
    QByteArray errors_;
};

} // namespace veilnote::typing::test
