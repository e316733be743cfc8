// Which window markDocumentClean acts on, and when.
#include "test_document_window.h"
#include "veilnote/ui/clean_marker.h"

#include <QDialog>
#include <QTest>

using veilnote::markDocumentClean;
using veilnote::test::TestDocumentWindow;

// Exercises markDocumentClean through the `cleared` counter of document windows. The function
// takes no window, so each test first sets up which window is active. Its effect comes on a later
// turn of the event loop: tests that expect a clear poll for it, and those that expect none run
// the pending events before they check.
class CleanMarkerTest : public QObject {
    Q_OBJECT

    static void activate(QWidget* window) {
        window->show();
        window->activateWindow();
        // Activation is asynchronous; without this wait the marker could run while another window,
        // or none, is active.
        QVERIFY(QTest::qWaitForWindowActive(window));
    }

private slots:
    void actsOnALaterTurnOnTheActiveDocumentWindow() {
        TestDocumentWindow window;
        activate(&window);
        window.setWindowModified(true);
        markDocumentClean();
        // No events have run since the call, so a marker that acted at once would already show 1
        // here.
        QCOMPARE(window.cleared, 0);
        QTRY_COMPARE(window.cleared, 1);
        QCOMPARE(window.isWindowModified(), false);
    }

    void aSheetActsOnItsDocumentWindow() {
        TestDocumentWindow window;
        activate(&window);
        // The parent is the sheet's only link to the document window.
        QDialog sheet(&window);
        sheet.setWindowModality(Qt::WindowModal);
        sheet.open();
        QTRY_COMPARE(QApplication::activeWindow(), &sheet);
        markDocumentClean();
        QTRY_COMPARE(window.cleared, 1);
    }

    void theWindowActiveWhenItRunsIsTheOneCleared() {
        TestDocumentWindow first;
        TestDocumentWindow second;
        activate(&second);
        // Activated last, so `first` is in front when the call is made.
        activate(&first);
        markDocumentClean();
        QApplication::setActiveWindow(&second); // before the queued call runs
        QTRY_COMPARE(second.cleared, 1);
        // Checked after `second` was cleared, when the single queued call has already run.
        QCOMPARE(first.cleared, 0);
    }

    void nothingWithoutADocumentBehindTheActiveWindow() {
        TestDocumentWindow document;
        activate(&document);
        QDialog modal; // a window of its own, like the file tool's password window
        activate(&modal);
        markDocumentClean();
        QCoreApplication::processEvents(); // the marker's queued call runs
        QCOMPARE(document.cleared, 0);
    }

    void aSheetClosedJustBeforeStillCountsAsItsWindow() {
        TestDocumentWindow window;
        activate(&window);
        QDialog sheet(&window);
        sheet.setWindowModality(Qt::WindowModal);
        sheet.open();
        QTRY_COMPARE(QApplication::activeWindow(), &sheet);
        sheet.accept(); // no window is active until the parent is activated again
        markDocumentClean();
        QTRY_COMPARE(window.cleared, 1);
    }

    void nothingWithoutAnActiveWindow() {
        QApplication::setActiveWindow(nullptr);
        markDocumentClean();
        QCoreApplication::processEvents(); // must not crash
    }

    void callsRunInOrder() {
        TestDocumentWindow window;
        activate(&window);
        markDocumentClean();
        markDocumentClean();
        // Two calls queued in the same turn are not merged: each adds one.
        QTRY_COMPARE(window.cleared, 2);
    }
};

QTEST_MAIN(CleanMarkerTest)
#include "clean_marker_test.moc"
