// Which window markDocumentClean acts on, and when.
#include "common/clean_marker.h"
#include "test_document_window.h"

#include <QDialog>
#include <QTest>

#include <memory>

using veilnote::markDocumentClean;
using veilnote::test::TestDocumentWindow;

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
    void actsOnALaterTurnOnTheWindowItIsTold() {
        TestDocumentWindow window;
        activate(&window);
        window.setWindowModified(true);
        markDocumentClean(&window);
        QCOMPARE(window.cleared, 0);
        QTRY_COMPARE(window.cleared, 1);
        QCOMPARE(window.isWindowModified(), false);
    }

    // The window brought forward before the marker runs (by the user, a lock, a window opening)
    // keeps its unsaved edits: it is not the one the marker was told.
    void anotherWindowActiveByThenKeepsItsEdits() {
        TestDocumentWindow opened;
        TestDocumentWindow edited;
        activate(&edited);
        activate(&opened);
        edited.setWindowModified(true);
        markDocumentClean(&opened);
        QApplication::setActiveWindow(&edited); // before the queued call runs
        QTRY_COMPARE(opened.cleared, 1);
        QCOMPARE(edited.cleared, 0);
        QVERIFY(edited.isWindowModified());
    }

    void aWindowWithoutADocumentClearsNothingAndGoesOn() {
        QDialog modal; // a window of its own, like the file tool's password window
        bool wentOn = false;
        markDocumentClean(&modal, [&] { wentOn = true; });
        QTRY_VERIFY(wentOn);
    }

    void aWindowGoneByThenIsLeftAlone() {
        auto window = std::make_unique<TestDocumentWindow>();
        bool wentOn = false;
        markDocumentClean(window.get(), [&] { wentOn = true; });
        window.reset();
        QCoreApplication::processEvents(); // the marker's queued call would run now
        QVERIFY(!wentOn);
        markDocumentClean(nullptr); // nothing to act on, and no crash
    }

    // What a caller does after the marker comes after the clearing, and after every marker
    // called before it.
    void callsRunInOrderEachClearingBeforeWhatFollowsIt() {
        TestDocumentWindow window;
        QList<int> seen;
        markDocumentClean(&window, [&] { seen.append(window.cleared); });
        markDocumentClean(&window);
        markDocumentClean(&window, [&] { seen.append(window.cleared); });
        QTRY_COMPARE(window.cleared, 3);
        QCOMPARE(seen, (QList<int>{1, 3}));
    }
};

QTEST_MAIN(CleanMarkerTest)
#include "clean_marker_test.moc"
