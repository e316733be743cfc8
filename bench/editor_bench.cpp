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
//     holds (no derivation), without the disk and with it.
// Runs on the offscreen platform.
#include "veilnote/document/document_file.h"
#include "veilnote/ui/content_view.h"
#include "veilnote/ui/document_model.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBlock>

#include <algorithm>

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
