// How fast a thousand characters of mixed text reach another application, and how long the
// event loop waits at most meanwhile (the longest the editor would not respond), through the
// desktop of the session: X11 or Wayland, a portal's included. Prints one line per run and the
// medians; through a portal also the time from each key's press to the answer to its release
// (which must stay well below the desktop's repeat delay). With --loaded, busy processes run
// beside the desktop during the runs, two per processor.
// Usage: typing_bench TARGET_PROGRAM [RUNS] [--loaded]; bench/typing runs it on each desktop.
#include "../tests/typing/desktops/key_presser.h"
#include "../tests/typing/machine_load.h"
#include "../tests/typing/sample_texts.h"
#include "veilnote/typing/session_desktop.h"
#include "veilnote/typing/type_actions.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace veilnote::typing;

QString contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Where the desktop lists no windows (GNOME), the target says itself that it has the keyboard,
// with a file beside its output.
bool waitUntilFrontmost(Desktop& desktop, const QString& identifier, const QString& output) {
    for (int attempt = 0; attempt < 600; ++attempt) {
        if (!desktop.listsApplications()) {
            if (QFile::exists(output + QStringLiteral(".keyboard"))) {
                return true;
            }
        } else if (const auto app = desktop.frontmostApplication();
                   app && app->identifier == identifier && desktop.holdsInputFocus(*app)) {
            return true;
        }
        QTest::qWait(50);
    }
    return false;
}

// The text without what the desktop cannot type (a portal types the active layout only).
QString typable(Desktop& desktop, const QString& text) {
    const std::u32string scalars = unicodeScalars(text);
    const std::u32string missing = desktop.untypable(scalars);
    std::u32string kept;
    for (const char32_t scalar : scalars) {
        if (missing.find(scalar) == std::u32string::npos) {
            kept.push_back(scalar);
        }
    }
    return QString::fromStdU32String(kept);
}

// What the target holds after the first keys that showed it had the keyboard (how many of them
// arrived, late ones included, is the desktop's business).
QString afterFirstKeys(const QString& received) {
    qsizetype first = 0;
    while (first < received.size() && received[first] == QLatin1Char('-')) {
        ++first;
    }
    return received.mid(first);
}

struct Run {
    qint64 arrivedMs = -1;
    qint64 longestTurnMs = 0;
};

Run typeOnce(Desktop& desktop, const QString& target, const QString& output) {
    QFile::remove(output);
    QFile::remove(output + QStringLiteral(".keyboard"));
    QProcess process;
    process.start(target, {output});
    Run run;
    if (!waitUntilFrontmost(desktop, QFileInfo(target).fileName(), output)) {
        return run;
    }
    // A window that has just come forward may drop the first keys (Mutter hands it the keyboard
    // a little after it says it has it): a first key, again until one has come, shows it is in.
    bool in = false;
    for (int attempt = 0; attempt < 60 && !in; ++attempt) {
        desktop.typeText(U"-", std::nullopt);
        in = QTest::qWaitFor([&output] { return !contentsOf(output).isEmpty(); }, 500);
    }
    if (!in) {
        return run;
    }
    const QString text = typable(desktop, samples::longText());
    QElapsedTimer clock;
    clock.start();
    desktop.typeText(unicodeScalars(text), std::nullopt);
    run.longestTurnMs = clock.elapsed();
    while (clock.elapsed() < 30000) {
        QElapsedTimer turn;
        turn.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        run.longestTurnMs = std::max(run.longestTurnMs, turn.elapsed());
        if (afterFirstKeys(contentsOf(output)) == text) {
            run.arrivedMs = clock.elapsed();
            break;
        }
    }
    if (run.arrivedMs < 0) {
        const QString got = afterFirstKeys(contentsOf(output));
        qsizetype same = 0;
        while (same < std::min(got.size(), text.size()) && got[same] == text[same]) {
            ++same;
        }
        std::fprintf(stderr, "received %lld of %lld characters, the first %lld as sent\n",
                     static_cast<long long>(got.size()), static_cast<long long>(text.size()),
                     static_cast<long long>(same));
    }
    process.kill();
    process.waitForFinished();
    // Gone from the desktop's list before the next run looks for it.
    for (int i = 0; i < 100 && desktop.listsApplications() && desktop.frontmostApplication() &&
                    desktop.frontmostApplication()->identifier == QFileInfo(target).fileName();
         ++i) {
        QTest::qWait(20);
    }
    return run;
}

// The portal's key times, as it logs them after each text: printed as they come.
void printKeyTimes(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (context.category != nullptr &&
        std::strcmp(context.category, "veilnote.typing.times") == 0) {
        std::printf("  %s\n", qPrintable(message));
    } else if (type != QtDebugMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
    }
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
    const bool loaded = argc > 3 && std::strcmp(argv[3], "--loaded") == 0;
    QLoggingCategory::setFilterRules(QStringLiteral("veilnote.typing.times.debug=true"));
    qInstallMessageHandler(printKeyTimes);
    QGuiApplication::setDesktopFileName(QStringLiteral("typing_bench"));
    // A desktop that asks the user first (a portal) asks over a window of ours, which has the
    // keyboard, as Veilnote's would; the desktop learns the user's layout from it.
    QLineEdit own;
    own.show();
    if (!QTest::qWaitForWindowExposed(&own, 60000) ||
        !QTest::qWaitFor([&own] { return own.isActiveWindow(); }, 60000)) {
        std::fprintf(stderr, "the benchmark's window never got the keyboard\n");
        return 1;
    }
    auto desktop = openSessionDesktop(QDBusConnection::sessionBus());
    if (!desktop->untypable(U"a").empty()) {
        // A headless compositor (the scripts' KWin and Mutter) has no keyboard until a key was
        // pressed: Shift, once, through its test input; then the desktop knows the layout.
        const QString session = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
        const auto keys =
            session == QLatin1String("KDE")
                ? veilnote::typing::test::kwinKeyPresser()
                : veilnote::typing::test::mutterKeyPresser(QDBusConnection::sessionBus());
        if (keys != nullptr && keys->key(veilnote::typing::test::keyLeftShift, true) &&
            keys->key(veilnote::typing::test::keyLeftShift, false)) {
            const bool knowsLayout = QTest::qWaitFor(
                [&desktop] {
                    desktop = openSessionDesktop(QDBusConnection::sessionBus());
                    return desktop->untypable(U"a").empty();
                },
                60000);
            if (!knowsLayout) {
                std::fprintf(stderr, "the desktop never told the keyboard layout\n");
                return 1;
            }
        }
    }
    if (!desktop->isTrusted()) {
        std::fprintf(stderr, "cannot type here: %s\n", qPrintable(desktop->whyUntrusted()));
        return 1;
    }
    std::optional<bool> ready;
    desktop->prepare([&ready](bool answer) { ready = answer; });
    if (!QTest::qWaitFor([&] { return ready.has_value(); }, 60000) || !*ready) {
        std::fprintf(stderr, "the desktop would not type\n");
        return 1;
    }
    own.hide(); // the target takes the keyboard
    std::unique_ptr<veilnote::typing::test::MachineLoad> load;
    if (loaded) {
        load = std::make_unique<veilnote::typing::test::MachineLoad>();
    }
    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("received.txt"));
    std::vector<qint64> arrived;
    std::vector<qint64> turns;
    std::printf("%s (%s), %lld characters%s\n",
                qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ? "Wayland" : "X11",
                qPrintable(qEnvironmentVariable("XDG_CURRENT_DESKTOP", QStringLiteral("?"))),
                static_cast<long long>(typable(*desktop, samples::longText()).size()),
                loaded ? ", loaded" : "");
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
