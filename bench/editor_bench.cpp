// How the editor handles a large document: opening and unlocking a 10 MB document (read, decrypt,
// fill the text area, lay it out) and one keystroke in it. Runs on the offscreen platform.
#include "veilnote/document/document_file.h"
#include "veilnote/ui/content_view.h"
#include "veilnote/ui/document_model.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>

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
        text += words.left(10 + (line * 7) % words.size());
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

void openAndUnlock(benchmark::State& state) {
    const QString path = largeDocument().path;
    for (auto _ : state) {
        VeilnoteDocument document = readDocument(path);
        DocumentModel model(VeilnoteDocument{});
        ContentView view(model);
        view.resize(800, 600);
        view.show();
        document.decrypt(QStringLiteral("benchmark"));
        model.store(std::move(document));
        QApplication::processEvents();
        benchmark::DoNotOptimize(view.textArea()->blockCount());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * documentSize);
}

void keystroke(benchmark::State& state) {
    VeilnoteDocument document = readDocument(largeDocument().path);
    document.decrypt(QStringLiteral("benchmark"));
    DocumentModel model(VeilnoteDocument{});
    ContentView view(model);
    view.resize(800, 600);
    view.show();
    model.store(std::move(document));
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

BENCHMARK(openAndUnlock)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(keystroke)->Unit(benchmark::kMicrosecond);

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
