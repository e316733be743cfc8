// The typing buttons of a document window reach the typing actions with the selected text.
#include "../../typing/fake_desktop.h"
#include "application/typing_service.h"
#include "document_window/content_view.h"
#include "document_window/document_model.h"
#include "document_window/document_window.h"
#include "scripted_prompts.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTest>
#include <QTextCursor>

using namespace veilnote;
using typing::test::FakeDesktop;

// Triggers the typing buttons of real document windows and reads what reached a fake desktop,
// whose fields set its permission and running applications and record what was posted to it. One
// service and one desktop serve all the tests, so a test sets the fields it depends on, and clears
// posted where it goes on to check that nothing was typed. Each test attaches its windows to the
// service before using their buttons, and refusals come back through the status bar.
class TypingServiceTest : public QObject {
    Q_OBJECT

    test::ScriptedPrompts prompts_;
    // Points to the desktop that initTestCase hands over to service_, so it must not be used once
    // the service is gone.
    FakeDesktop* desktop_ = nullptr;
    std::unique_ptr<TypingService> service_;

private slots:
    void initTestCase() {
        auto desktop = std::make_unique<FakeDesktop>();
        desktop_ = desktop.get();
        service_ = std::make_unique<TypingService>(std::move(desktop));
    }

    void buttonsTypeTheSelection() {
        desktop_->trusted = true;
        desktop_->running = {typing::RunningApplication{7, 7, QStringLiteral("firefox")}};
        VeilnoteDocument document;
        document.plain = QStringLiteral("user: alice\npass: wonderland");
        DocumentWindow window(document, QString(), QStringLiteral("Untitled"), prompts_);
        service_->attach(window);

        QTextCursor cursor(window.model().textDocument());
        cursor.setPosition(18);
        // Counting from 0, the newline is at 11 and the second line starts at 12, so its value
        // starts at 18. Ten letters bring the end to 28, which selects exactly "wonderland".
        cursor.setPosition(28, QTextCursor::KeepAnchor);
        window.contentView()->textArea()->setTextCursor(cursor);
        window.contentView()->typeActions()[2]->trigger(); // type plus return

        // The text and the key that follows it are two separate posts, in that order. posted is
        // not cleared in this test, so the exact count needs it to be empty at the start.
        QCOMPARE(desktop_->posted.size(), std::size_t{2});
        QCOMPARE(desktop_->posted[0].text, std::u32string(U"wonderland"));
        QCOMPARE(desktop_->posted[1].key, std::optional(typing::FollowKey::returnKey));
    }

    void theStatusBarSaysWhyNothingWasTyped() {
        desktop_->trusted = true;
        desktop_->posted.clear();
        desktop_->running = {};
        DocumentWindow window(VeilnoteDocument{}, QString(), QStringLiteral("Untitled"), prompts_);
        service_->attach(window);
        // Nothing is selected here either, but the missing browser is what gets reported. Only
        // with a browser running does the next click get as far as the empty selection.
        window.contentView()->typeActions()[1]->trigger(); // type plus tab, no browser
        QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("no browser running"));
        desktop_->running = {typing::RunningApplication{7, 7, QStringLiteral("firefox")}};
        window.contentView()->typeActions()[1]->trigger(); // nothing selected: nothing at all
        QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("nothing selected to type"));
        QVERIFY(desktop_->posted.empty());
    }

    // What the desktop says later (a refused permission) shows in the window that asked.
    void aLaterNoticeShowsInTheWindowThatAsked() {
        desktop_->trusted = true;
        desktop_->running = {typing::RunningApplication{7, 7, QStringLiteral("firefox")}};
        VeilnoteDocument document;
        document.plain = QStringLiteral("secret");
        DocumentWindow other(VeilnoteDocument{}, QString(), QStringLiteral("Other"), prompts_);
        DocumentWindow window(document, QString(), QStringLiteral("Untitled"), prompts_);
        service_->attach(other);
        service_->attach(window);
        window.contentView()->textArea()->selectAll();
        window.contentView()->typeActions()[1]->trigger();
        // By now the desktop holds a callback, which it may call well after the click. Calling it
        // by hand plays the part of a late refusal.
        QVERIFY(desktop_->notice);
        desktop_->notice(QStringLiteral("the portal said no"));
        QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("the portal said no"));
        QVERIFY(other.statusBar()->currentMessage().isEmpty());
    }

    void untrustedDesktopSaysWhy() {
        desktop_->trusted = false;
        desktop_->posted.clear();
        DocumentWindow window(VeilnoteDocument{}, QString(), QStringLiteral("Untitled"), prompts_);
        service_->attach(window);
        // Attaching is enough to show the reason, before any button is pressed.
        QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("no X11"));
        window.contentView()->typeActions()[1]->trigger();
        QVERIFY(desktop_->posted.empty());
    }
};

QTEST_MAIN(TypingServiceTest)
#include "typing_service_test.moc"
