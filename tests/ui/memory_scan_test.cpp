// What an attacker who can read the process's memory finds after Lock and after a window has
// closed: no copy of the document's text or of its password, in UTF-8 or UTF-16. The secrets
// exist in the test only masked, and reach the editor one key press at a time, so that every
// copy found is one the editor made.
#include "memory_scan.h"
#include "scripted_prompts.h"
#include "veilnote/ui/content_view.h"
#include "veilnote/ui/document_window.h"
#include "veilnote/ui/password_view_document.h"
#include "veilnote/ui/veilnote_app.h"
#include "window_helpers.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTest>

using namespace veilnote;

class MemoryScanTest : public QObject {
    Q_OBJECT

    static void type(QWidget* widget, const test::MaskedSecret& secret) {
        for (std::size_t i = 0; i < secret.size(); ++i) {
            QTest::keyClick(widget, secret.at(i));
        }
    }

    // Lets deferred deletions and queued work run, as the event loop would.
    static void settle() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QTest::qWait(20);
        }
    }

    static std::pair<std::size_t, std::size_t>
    copies(const char* when, const test::MaskedSecret& text, const test::MaskedSecret& password) {
        settle();
        const auto t = text.countCopies();
        const auto p = password.countCopies();
        qInfo("%-24s text: %zu UTF-8, %zu UTF-16; password: %zu UTF-8, %zu UTF-16", when, t.utf8,
              t.utf16, p.utf8, p.utf16);
        return {t.total(), p.total()};
    }

    static bool unlock(DocumentWindow* window, const test::MaskedSecret& password, bool twice) {
        PasswordViewDocument* sheet = test::sheetOf(window);
        if (sheet == nullptr ||
            !QTest::qWaitFor([&] { return QApplication::activeWindow() == sheet; })) {
            return false;
        }
        type(sheet->enterField(), password);
        QLineEdit* last = sheet->enterField();
        if (twice) {
            type(sheet->confirmField(), password);
            last = sheet->confirmField();
        }
        QTest::keyClick(last, Qt::Key_Return);
        return QTest::qWaitFor([&] { return window->contentView()->passwordSheet() == nullptr; });
    }

    // Compares the window's text with the secret without keeping a copy of either.
    static bool holds(DocumentWindow* window, const test::MaskedSecret& text) {
        const QString plain = window->contentView()->plain();
        if (static_cast<std::size_t>(plain.size()) != text.size()) {
            return false;
        }
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (plain[static_cast<qsizetype>(i)] != QLatin1Char(text.at(i))) {
                return false;
            }
        }
        return true;
    }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void lockAndCloseLeaveNoCopy() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        // The sanitizers reserve terabytes of address space for their own bookkeeping, too much
        // to read; their allocator is not what ships either. The release build runs this.
        QSKIP("needs a build without sanitizers");
#endif
        const auto text = test::MaskedSecret::random(48, 11);
        const auto password = test::MaskedSecret::random(24, 12);
        test::ScriptedPrompts prompts;
        VeilnoteApp app(prompts);

        DocumentWindow* window = app.newDocument();
        QVERIFY(unlock(window, password, true));
        QTRY_COMPARE(QApplication::activeWindow(), window);
        QPlainTextEdit* area = window->contentView()->textArea();
        type(area, text);
        // Copied, and selected (the X11 selection gets a copy too).
        area->selectAll();
        area->copy();

        const auto unlocked = copies("unlocked", text, password);
        QVERIFY2(unlocked.first >= 1 && unlocked.second >= 1, "the scan finds what is there");

        app.lockAll();
        QVERIFY(window->isLocked());
        const auto locked = copies("after Lock", text, password);
        QCOMPARE(locked.first, std::size_t{0});
        QCOMPARE(locked.second, std::size_t{0});

        QVERIFY(unlock(window, password, false));
        QVERIFY(holds(window, text));
        prompts.closeAnswer = DocumentPrompts::CloseAnswer::discard;
        QVERIFY(window->close());
        const auto closed = copies("after closing", text, password);
        QCOMPARE(closed.first, std::size_t{0});
        QCOMPARE(closed.second, std::size_t{0});
    }
};

QTEST_MAIN(MemoryScanTest)
#include "memory_scan_test.moc"
