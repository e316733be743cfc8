// How fast a thousand characters of mixed text reach another application, and how long the
// event loop waits at most meanwhile (the longest the editor would not respond), through the
// desktop of the session: X11 or Wayland. Prints one line per run and the medians.
// Usage: typing_bench TARGET_PROGRAM [RUNS]; bench/typing runs it under Xvfb and sway.
#include "../tests/typing/sample_texts.h"
#include "veilnote/typing/session_desktop.h"
#include "veilnote/typing/type_actions.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace veilnote::typing;

QString contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool waitUntilFrontmost(Desktop& desktop, const QString& identifier) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto app = desktop.frontmostApplication();
        if (app && app->identifier == identifier && desktop.holdsInputFocus(*app)) {
            return true;
        }
        QTest::qWait(50);
    }
    return false;
}

struct Run {
    qint64 arrivedMs = -1;
    qint64 longestTurnMs = 0;
};

Run typeOnce(Desktop& desktop, const QString& target, const QString& output) {
    QFile::remove(output);
    QProcess process;
    process.start(target, {output});
    Run run;
    if (!waitUntilFrontmost(desktop, QFileInfo(target).fileName())) {
        return run;
    }
    const QString text = samples::longText();
    QElapsedTimer clock;
    clock.start();
    desktop.typeText(unicodeScalars(text), std::nullopt);
    run.longestTurnMs = clock.elapsed();
    while (clock.elapsed() < 30000) {
        QElapsedTimer turn;
        turn.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        run.longestTurnMs = std::max(run.longestTurnMs, turn.elapsed());
        if (contentsOf(output) == text) {
            run.arrivedMs = clock.elapsed();
            break;
        }
    }
    process.kill();
    process.waitForFinished();
    // Gone from the desktop's list before the next run looks for it.
    for (int i = 0; i < 100 && desktop.frontmostApplication() &&
                    desktop.frontmostApplication()->identifier == QFileInfo(target).fileName();
         ++i) {
        QTest::qWait(20);
    }
    return run;
}

qint64 median(std::vector<qint64> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: typing_bench TARGET_PROGRAM [RUNS]\n");
        return 2;
    }
    const QString target = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    QGuiApplication::setDesktopFileName(QStringLiteral("typing_bench"));
    auto desktop = openSessionDesktop(QDBusConnection::sessionBus());
    if (!desktop->isTrusted()) {
        std::fprintf(stderr, "cannot type here: %s\n", qPrintable(desktop->whyUntrusted()));
        return 1;
    }
    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("received.txt"));
    std::vector<qint64> arrived;
    std::vector<qint64> turns;
    std::printf("%s, %lld characters\n",
                qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ? "Wayland" : "X11",
                static_cast<long long>(samples::longText().size()));
    for (int i = 0; i < runs; ++i) {
        const Run run = typeOnce(*desktop, target, output);
        if (run.arrivedMs < 0) {
            std::printf("run %d: the text did not arrive\n", i + 1);
            return 1;
        }
        std::printf("run %d: arrived in %lld ms, longest turn of the event loop %lld ms\n", i + 1,
                    static_cast<long long>(run.arrivedMs),
                    static_cast<long long>(run.longestTurnMs));
        arrived.push_back(run.arrivedMs);
        turns.push_back(run.longestTurnMs);
    }
    std::printf("median: arrived in %lld ms, longest turn %lld ms\n",
                static_cast<long long>(median(arrived)), static_cast<long long>(median(turns)));
    return 0;
}
