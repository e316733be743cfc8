// How the editor handles a large document, 10 MB of text, beside the toolkit's own figure for
// the same text (QPlainTextEdit::setPlainText, laid out and shown):
//   - unlockToFirstScreen: from the password accepted (decryption starts) to the first screen
//     of text painted;
//   - unlockToEditable: from the password accepted to a key typed at once having landed in the
//     text, while the rest still comes in;
//   - restOfTheText: the rest coming in behind it, with the longest turn of the event loop in
//     the meantime (the longest the window does not respond);
//   - save: the document written, without the disk (to a tmpfs) and with it (fdatasync);
//   - keystroke: one key typed, repaint included;
//   - strongUnlock and strongSave: a 1 MiB document of the stronger format at its default cost,
//     opened with its password (the key derivation included), and saved again under the key it
//     holds (no derivation), without the disk and with it;
//   - unlockGap and recoveryCopyGap: the longest the GUI thread does not answer (a timer on it
//     ticks every 5 ms) while a 1 MiB document of the stronger format is unlocked through its
//     sheet, and while the recovery copy of the 10 MB document is written: done on the GUI
//     thread (as the editor did) and on a worker (as it does);
//   - passwordStrength: the estimate of a new password's strength that the sheet makes on the
//     GUI thread for every key typed, for passwords of 8, 24 and 100 characters (the most that
//     is estimated), of ASCII and (estimated twice) of other characters.
// Runs on the offscreen platform.
#include "common/background_work.h"
#include "document_window/content_view.h"
#include "document_window/document_model.h"
#include "document_window/recovery_copy.h"
#include "password/password_view_document.h"
#include "veilnote/document/document_file.h"
#include "veilnote/document/password_strength.h"
#include "veilnote/document/recovery_store.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {

using namespace veilnote;

constexpr int documentSize = 10 * 1000 * 1000;

// Text with lines of varied length, as notes have.
QString sampleText(int size) {
    QString text;
    text.reserve(size);
    const QString words = QStringLiteral("lorem ipsum dolor sit amet consectetur adipiscing elit ");
    int line = 0;
    while (text.size() < size) {
        text += words.left(10 + (qsizetype{line} * 7) % words.size());
        text += QLatin1Char('\n');
        ++line;
    }
    text.truncate(size);
    return text;
}

struct LargeDocument {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("large.vnote"));
    LargeDocument() {
        VeilnoteDocument document;
        document.setPassword(QStringLiteral("benchmark"));
        document.plain = sampleText(documentSize);
        writeDocument(path, document);
    }
};

LargeDocument& largeDocument() {
    static LargeDocument document;
    return document;
}

void setPlainTextAlone(benchmark::State& state) {
    const QString text = sampleText(documentSize);
    for (auto _ : state) {
        QPlainTextEdit edit;
        edit.resize(800, 600);
        edit.show();
        edit.setPlainText(text);
        QApplication::processEvents();
        benchmark::DoNotOptimize(edit.blockCount());
    }
}

// A window's view of a locked document, shown, ready for the password.
struct LockedView {
    VeilnoteDocument document = readDocument(largeDocument().path);
    DocumentModel model{VeilnoteDocument{}};
    ContentView view{model};
    LockedView() {
        view.resize(800, 600);
        view.show();
        QApplication::processEvents();
    }
};

void unlockToFirstScreen(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto locked = std::make_unique<LockedView>();
        state.ResumeTiming();
        locked->document.decrypt(QStringLiteral("benchmark"));
        locked->model.store(std::move(locked->document));
        QApplication::processEvents(); // the first paint
        benchmark::DoNotOptimize(locked->view.textArea()->blockCount());
        state.PauseTiming();
        locked->model.finishLoading();
        locked.reset();
        state.ResumeTiming();
    }
}

void unlockToEditable(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto locked = std::make_unique<LockedView>();
        QPlainTextEdit* text = locked->view.textArea();
        state.ResumeTiming();
        locked->document.decrypt(QStringLiteral("benchmark"));
        locked->model.store(std::move(locked->document));
        QApplication::processEvents(); // the first paint
        QKeyEvent press(QEvent::KeyPress, Qt::Key_H, Qt::NoModifier, QStringLiteral("H"));
        QApplication::sendEvent(text, &press);
        QApplication::processEvents(); // its repaint
        if (text->document()->firstBlock().text().front() != QLatin1Char('H')) {
            state.SkipWithError("the key was lost");
        }
        state.PauseTiming();
        locked.reset();
        state.ResumeTiming();
    }
}

void restOfTheText(benchmark::State& state) {
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto locked = std::make_unique<LockedView>();
        locked->document.decrypt(QStringLiteral("benchmark"));
        locked->model.store(std::move(locked->document));
        QApplication::processEvents();
        state.ResumeTiming();
        while (locked->model.isLoading()) {
            QElapsedTimer turn;
            turn.start();
            QApplication::processEvents();
            longest = std::max(longest, static_cast<double>(turn.nsecsElapsed()) / 1e6);
        }
        state.PauseTiming();
        locked.reset();
        state.ResumeTiming();
    }
    state.counters["longest_turn_ms"] = longest;
}

void save(benchmark::State& state, const QString& folder) {
    VeilnoteDocument document = readDocument(largeDocument().path);
    document.decrypt(QStringLiteral("benchmark"));
    DocumentModel model(VeilnoteDocument{});
    ContentView view(model);
    view.resize(800, 600);
    view.show();
    model.store(std::move(document));
    model.finishLoading();
    QApplication::processEvents();
    QTemporaryDir dir(folder + QStringLiteral("/veilnote-bench-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("saved.vnote"));
    for (auto _ : state) {
        writeDocument(path, model.document());
    }
}

struct StrongDocument {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("strong.vnote"));
    StrongDocument() {
        VeilnoteDocument document;
        document.setPassword(QStringLiteral("benchmark"), StrongFormat{});
        document.plain = sampleText(1 << 20);
        writeDocument(path, document);
    }
};

StrongDocument& strongDocument() {
    static StrongDocument document;
    return document;
}

void strongUnlock(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        VeilnoteDocument document = readDocument(strongDocument().path);
        state.ResumeTiming();
        document.decrypt(QStringLiteral("benchmark"));
    }
}

void strongSave(benchmark::State& state, const QString& folder) {
    VeilnoteDocument document = readDocument(strongDocument().path);
    document.decrypt(QStringLiteral("benchmark"));
    QTemporaryDir dir(folder + QStringLiteral("/veilnote-bench-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("saved.vnote"));
    for (auto _ : state) {
        writeDocument(path, document);
    }
}

// Starts some work and runs the event loop until it is done, with a timer on the GUI thread
// ticking every 5 ms: the longest time between two ticks (or before the first one) is the
// longest the window did not answer, in milliseconds.
double longestGapMs(const std::function<void()>& start, const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start();
    start();
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    QCoreApplication::processEvents();
    longest = std::max(longest, clock.nsecsElapsed() - last);
    return static_cast<double>(longest) / 1e6;
}

enum class Where { guiThread, worker };

void unlockGap(benchmark::State& state, Where where) {
    double longest = 0;
    for (auto _ : state) {
        DocumentModel model(readDocument(strongDocument().path));
        ContentView view(model);
        view.resize(800, 600);
        view.show();
        bool unlocked = false;
        PasswordViewDocument sheet(model.binding(), Binding<bool>::to(unlocked), false, &view);
        sheet.open();
        QApplication::processEvents();
        sheet.enterField()->setText(QStringLiteral("benchmark"));
        const double gap = longestGapMs(
            [&] {
                if (where == Where::worker) {
                    sheet.submit();
                } else {
                    // What the sheet did before: the whole check on the GUI thread.
                    VeilnoteDocument document = model.document();
                    document.decrypt(QStringLiteral("benchmark"));
                    model.store(std::move(document));
                    unlocked = true;
                    sheet.accept();
                }
            },
            [&] { return unlocked && !model.isLoading(); });
        longest = std::max(longest, gap);
    }
    state.counters["longest_gap_ms"] = longest;
}

void recoveryCopyGap(benchmark::State& state, Where where) {
    VeilnoteDocument document = readDocument(largeDocument().path);
    document.decrypt(QStringLiteral("benchmark"));
    DocumentModel model(VeilnoteDocument{});
    model.store(std::move(document));
    model.finishLoading();
    QTemporaryDir folder;
    double longest = 0;
    for (auto _ : state) {
        RecoveryCopy copy(model, RecoveryStore(folder.path()));
        const double gap = longestGapMs(
            [&] {
                if (where == Where::worker) {
                    copy.writeSoon();
                } else {
                    copy.writeNow();
                }
            },
            [&] { return !copy.isWriting(); });
        longest = std::max(longest, gap);
        copy.keepWhenClosed(); // the next round writes over it
    }
    waitForAllWork();
    state.counters["longest_gap_ms"] = longest;
}

void keystroke(benchmark::State& state) {
    VeilnoteDocument document = readDocument(largeDocument().path);
    document.decrypt(QStringLiteral("benchmark"));
    DocumentModel model(VeilnoteDocument{});
    ContentView view(model);
    view.resize(800, 600);
    view.show();
    model.store(std::move(document));
    model.finishLoading();
    QPlainTextEdit* text = view.textArea();
    text->moveCursor(QTextCursor::Start);
    text->setFocus();
    QApplication::processEvents();
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(text, &press);
        QApplication::sendEvent(text, &release);
        QApplication::processEvents(); // repaint
    }
}

// Words, digits, capitals and signs, as typed passwords mix them; the first `length`
// characters of a long one.
void passwordStrength(benchmark::State& state, const QString& source) {
    QString text;
    while (text.size() < state.range(0)) {
        text += source;
    }
    const QString password = text.left(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(estimatePasswordStrength(password, StrongFormat{}));
    }
}

} // namespace

BENCHMARK(setPlainTextAlone)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(unlockToFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(unlockToEditable)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(restOfTheText)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(save, withoutDisk, QStringLiteral("/dev/shm"))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(save, toDisk, QDir::tempPath())->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(keystroke)->Unit(benchmark::kMicrosecond);
BENCHMARK(strongUnlock)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(strongSave, withoutDisk, QStringLiteral("/dev/shm"))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(strongSave, toDisk, QDir::tempPath())
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(unlockGap, onTheGuiThread, Where::guiThread)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(unlockGap, onAWorker, Where::worker)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(recoveryCopyGap, onTheGuiThread, Where::guiThread)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(recoveryCopyGap, onAWorker, Where::worker)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(passwordStrength, ascii, QStringLiteral("Tr0ub4dor&3 correct horse 1989 qwe!"))
    ->Arg(8)
    ->Arg(24)
    ->Arg(100)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(passwordStrength, outsideAscii, QStringLiteral("Grüße aus Łódź, 日本語 1989!"))
    ->Arg(8)
    ->Arg(24)
    ->Arg(100)
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
