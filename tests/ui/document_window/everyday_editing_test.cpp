// The everyday tools of the editor in real windows: shortcuts, find and replace, go to line,
// the position in the status bar, settings that persist, recent files, the Type menu, changing
// the password, a file changed by another program, and logging out with unsaved changes.
#include "application/veilnote_app.h"
#include "common/editor_settings.h"
#include "costly_container.h"
#include "document_window/bars/upgrade_bar.h"
#include "document_window/content_view.h"
#include "document_window/document_model.h"
#include "document_window/document_window.h"
#include "document_window/find_bar.h"
#include "editor_fixture.h"
#include "scripted_prompts.h"
#include "tools_window/file_tool_commands.h"
#include "veilnote/document/document_file.h"
#include "veilnote/document/veilnote_error.h"
#include "window_helpers.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <QTimer>
#include <sys/stat.h>

using namespace veilnote;
using test::sheetOf;

// Drives the whole application through real windows, with scripted prompts giving the answers a
// user would give in dialogs. Each test starts from init and ends in cleanup, which hand over to
// the fixture, and works on documents and a settings file under the fixture's path. Most checks
// look at two sides: what the window shows, and what the file or the settings store holds
// afterwards. Key derivation and the clean marker finish on later turns of the event loop, so the
// tests wait or process events before they trust the modified flag or a sheet's state. A few tests
// use the real dialogs instead and answer them from a timer.
Q_DECLARE_METATYPE(veilnote::ContentView::TypeAction)

class EverydayEditingTest : public QObject, test::EditorFixture {
    Q_OBJECT

    std::unique_ptr<EditorSettings> settingsIn(const QString& name) const {
        // Each call makes a new object on the same file for the same name, which is how a second
        // application in a test gets to read what the first one stored.
        return std::make_unique<EditorSettings>(
            std::make_unique<QSettings>(path(name), QSettings::IniFormat));
    }

    // Looks one level deep, at the items directly in each menu of the menu bar, and compares the
    // whole text exactly. An item inside a submenu is not found, and the result is then null. Each
    // entry of the menu bar must have a menu, as it is used without a check.
    static QAction* action(DocumentWindow* window, const QString& text) {
        for (QAction* menu : window->menuBar()->actions()) {
            for (QAction* item : menu->menu()->actions()) {
                if (item->text() == text) {
                    return item;
                }
            }
        }
        return nullptr;
    }

    // Qt gives line breaks in selected text as U+2029 and not as a newline, so a comparison with a
    // plain string works only for a selection within one line.
    static QString selected(DocumentWindow* window) {
        return window->contentView()->textArea()->textCursor().selectedText();
    }

private slots:
    void initTestCase() { setUpTestCase(); }
    void init() {
        // The fixture gets a function and not a finished object, so it can make the settings
        // itself when it builds the application.
        setUp([this] { return settingsIn(QStringLiteral("settings.ini")); });
    }
    void cleanup() { tearDown(); }

    // Shown in the menus, and there whatever the desktop's theme gives.
    void everyStandardActionHasAShortcut() {
        DocumentWindow* window = app_->newDocument();
        const struct {
            const char* text;
            QKeySequence shortcut; // empty: any
        } expected[] = {
            {"new document", {}},
            {"open document", {}},
            {"save document", {}},
            {"save document as", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
            {"lock", QKeySequence(Qt::CTRL | Qt::Key_L)},
            {"close window", {}},
            {"quit", {}},
            {"undo", {}},
            {"redo", {}},
            {"cut", {}},
            {"copy", {}},
            {"paste", {}},
            {"select all", {}},
            {"find text", {}},
            {"find next", QKeySequence(Qt::Key_F3)},
            {"find previous", QKeySequence(Qt::SHIFT | Qt::Key_F3)},
            {"replace text", {}},
            {"go to line", QKeySequence(Qt::CTRL | Qt::Key_G)},
            {"zoom in", {}},
            {"zoom out", {}},
            {"reset zoom", QKeySequence(Qt::CTRL | Qt::Key_0)},
            {"type to app", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_1)},
            {"type plus tab", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_2)},
            {"type plus return", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_3)},
        };
        // Collected across the listed actions. Qt treats a key sequence shared by two enabled
        // actions of a window as ambiguous and triggers neither of them, so a duplicate would
        // silently disable both.
        QList<QKeySequence> seen;
        for (const auto& e : expected) {
            QAction* item = action(window, QString::fromUtf8(e.text));
            QVERIFY2(item != nullptr, e.text);
            QVERIFY2(!item->shortcut().isEmpty(), e.text);
            if (!e.shortcut.isEmpty()) {
                // An action may have several sequences, the platform's own among them, so the
                // expected one may stand anywhere in the list and need not be the first.
                QVERIFY2(item->shortcuts().contains(e.shortcut), e.text);
            }
            for (const QKeySequence& key : item->shortcuts()) {
                QVERIFY2(!seen.contains(key), qPrintable(key.toString() + " twice"));
                seen.append(key);
            }
        }
    }

    void typeMenuShortcutsRunTheToolbarActions() {
        DocumentWindow* window = app_->newDocument();
        QVERIFY(unlock(window, QStringLiteral("pw")));
        QSignalSpy requested(window->contentView(), &ContentView::typeRequested);
        // Qt matches a window's shortcuts only while that window is active. Without this wait the
        // key clicks could arrive too early and trigger nothing.
        QTRY_COMPARE(QApplication::activeWindow(), window);
        const Qt::Key digits[] = {Qt::Key_1, Qt::Key_2, Qt::Key_3};
        for (const Qt::Key digit : digits) {
            QTest::keyClick(window, digit, Qt::ControlModifier | Qt::ShiftModifier);
        }
        QCOMPARE(requested.count(), 3);
        // The spy stores signal arguments as QVariant. Getting the enum back out with its type is
        // what the metatype declaration at the top is for.
        QCOMPARE(requested[0][0].value<ContentView::TypeAction>(),
                 ContentView::TypeAction::toPreviousApp);
        QCOMPARE(requested[2][0].value<ContentView::TypeAction>(),
                 ContentView::TypeAction::toBrowserWithReturn);
    }

    void findWrapsAroundWithItsOptions() {
        // Counting from 0: Alpha is at 0, beta at 6, alphabet at 11, the newline at 19, ALPHA at
        // 20, gamma at 26 and the last alpha at 32. With whole words, a search from 1 passes over
        // alphabet and finds 20; matching case as well leaves only 32. Backward from 20 finds 11,
        // because a match must end at or before the cursor.
        const QString text = QStringLiteral("Alpha beta alphabet\nALPHA gamma alpha");
        const struct {
            const char* name;
            QString pattern;
            bool matchCase;
            bool wholeWords;
            bool backward;
            int startAt;
            int foundAt; // -1: not found
        } cases[] = {
            {"next from the start", "alpha", false, false, false, 0, 0},
            {"case ignored", "alpha", false, false, false, 1, 11},
            {"matching case", "alpha", true, false, false, 0, 11},
            {"whole words", "alpha", false, true, false, 1, 20},
            {"case and whole words", "alpha", true, true, false, 0, 32},
            {"wraps to the start", "beta", false, false, false, 10, 6},
            {"backward", "alpha", false, false, true, 20, 11},
            {"backward wraps to the end", "gamma", false, false, true, 3, 26},
            {"nowhere", "delta", false, false, false, 0, -1},
        };
        DocumentWindow* window =
            openUnlocked(QStringLiteral("find.vnote"), text, QStringLiteral("pw"));
        QVERIFY(window != nullptr);
        FindBar* bar = window->findBar();
        QPlainTextEdit* area = window->contentView()->textArea();
        for (const auto& c : cases) {
            bar->showFind();
            QVERIFY(bar->isVisible());
            bar->findField()->setText(c.pattern);
            bar->matchCase()->setChecked(c.matchCase);
            bar->wholeWords()->setChecked(c.wholeWords);
            QTextCursor cursor = area->textCursor();
            // The cursor is placed after the pattern and the options are set, so the search starts
            // at startAt whatever those changes did to it. Setting a plain position also drops the
            // selection left by the case before.
            cursor.setPosition(c.startAt);
            area->setTextCursor(cursor);
            const bool found = c.backward ? bar->findPrevious() : bar->findNext();
            QCOMPARE(found, c.foundAt >= 0);
            if (found) {
                QVERIFY2(area->textCursor().selectionStart() == c.foundAt, c.name);
                // Both sides are put in lower case because a search that ignores case may select
                // ALPHA for the pattern alpha. The position check above tells the matches apart.
                QCOMPARE(selected(window).toLower(), c.pattern.toLower());
            }
        }
        QCOMPARE(window->contentView()->plain(), text); // finding changes nothing
    }

    void replaceOneAndAllAreOneUndoEach() {
        DocumentWindow* window =
            openUnlocked(QStringLiteral("replace.vnote"), QStringLiteral("cat catalog Cat cat"),
                         QStringLiteral("pw"));
        QVERIFY(window != nullptr);
        FindBar* bar = window->findBar();
        QPlainTextEdit* area = window->contentView()->textArea();
        bar->showReplace();
        bar->findField()->setText(QStringLiteral("cat"));
        bar->replaceField()->setText(QStringLiteral("dog"));
        // With whole words on, catalog is no match, so the candidates in the text are cat, Cat and
        // the last cat.
        bar->wholeWords()->setChecked(true);

        area->moveCursor(QTextCursor::Start);
        // replaceCurrent changes text only when a match is already selected. Otherwise it moves to
        // the next match and returns false, so the user sees what would be replaced before it
        // happens.
        QVERIFY(!bar->replaceCurrent()); // nothing selected yet: finds the first
        QCOMPARE(selected(window), QStringLiteral("cat"));
        QVERIFY(bar->replaceCurrent());
        QCOMPARE(window->contentView()->plain(), QStringLiteral("dog catalog Cat cat"));
        QVERIFY(window->isWindowModified());

        bar->matchCase()->setChecked(true);
        // The first cat is already dog, catalog is not a whole word and Cat differs in case, which
        // leaves one match, the last word.
        QCOMPARE(bar->replaceAll(), 1);
        QCOMPARE(window->contentView()->plain(), QStringLiteral("dog catalog Cat dog"));
        area->undo();
        QCOMPARE(window->contentView()->plain(), QStringLiteral("dog catalog Cat cat"));
        bar->matchCase()->setChecked(false);
        bar->wholeWords()->setChecked(false);
        // With both options off, the matches are the start of catalog, Cat and the last cat, so
        // three. The replacement goes in as typed: Cat becomes dog and not Dog.
        QCOMPARE(bar->replaceAll(), 3);
        QCOMPARE(window->contentView()->plain(), QStringLiteral("dog dogalog dog dog"));
        // A single undo has to bring back all three words. If the replacements were separate
        // steps, only one of them would return here.
        area->undo();
        QCOMPARE(window->contentView()->plain(), QStringLiteral("dog catalog Cat cat"));
        QCOMPARE(bar->replaceAll(), 3);
        QCOMPARE(bar->replaceAll(), 0); // none left

        QTest::keyClick(bar->findField(), Qt::Key_Escape);
        QVERIFY(!bar->isVisible());
        // Closing the bar must hand the keyboard back to the text, so that typing goes on there.
        QVERIFY(area->hasFocus() || QApplication::focusWidget() == area);
    }

    void goToLineAndThePositionInTheStatusBar() {
        DocumentWindow* window =
            openUnlocked(QStringLiteral("lines.vnote"), QStringLiteral("one\ntwo\nthree\nfour"),
                         QStringLiteral("pw"));
        QVERIFY(window != nullptr);
        const struct {
            int asked;
            // Lines are asked for from 1 while blocks count from 0, so 3 leads to block 2. Numbers
            // outside the document are brought to its nearest end: 99 gives the last block, 3, and
            // 0 and -5 give the first.
            int block;
        } cases[] = {{3, 2}, {1, 0}, {4, 3}, {99, 3}, {0, 0}, {-5, 0}};
        QPlainTextEdit* area = window->contentView()->textArea();
        for (const auto& c : cases) {
            window->goToLine(c.asked);
            QCOMPARE(area->textCursor().blockNumber(), c.block);
            QCOMPARE(area->textCursor().positionInBlock(), 0);
        }
        window->goToLine(3);
        area->moveCursor(QTextCursor::Right);
        area->moveCursor(QTextCursor::Right);
        // Two steps right from the start of "three" leave two characters before the cursor. The
        // column counts from 1, so it shows 3.
        QCOMPARE(window->positionLabel()->text(), QStringLiteral("line 3, column 3"));

        prompts_.lineNumber = 2; // Edit → Go to Line… asks for the number
        action(window, QStringLiteral("go to line"))->trigger();
        QCOMPARE(area->textCursor().blockNumber(), 1);
    }

    // The column counts characters as a person does: an emoji is one, an e with a combining
    // accent is one.
    void theColumnCountsCharacters() {
        const struct {
            const char* line;
            int position;
            int characters;
        } cases[] = {
            {"abc", 2, 2},         {"\U0001F642x", 2, 1}, // after the emoji (two code units)
            {"\U0001F642x", 3, 2}, {"e\u0301x", 2, 1},    // after e and its accent
            {"\u00e9x", 1, 1},     {"", 0, 0},
        };
        for (const auto& c : cases) {
            // The position counts UTF-16 code units, as a text cursor does. The emoji takes two of
            // them, so position 2 has one character before it and position 3 has two. The same
            // holds for e followed by its combining accent, while the precomposed é takes a single
            // unit.
            QCOMPARE(charactersBefore(QString::fromUtf8(c.line), c.position), c.characters);
        }
    }

    // An opened document shows its start, with the cursor there; a saved document unlocked again
    // is no more edited than what is on disk. And the text is in a fixed-width font unless the
    // user chose another.
    void anOpenedDocumentStartsAtTheTopAndFollowsWhatIsOnDisk() {
        QString text;
        // Long enough that the text does not fit in the window. In a short document the scroll bar
        // would be at 0 wherever the cursor was, and the check below would say nothing.
        for (int line = 1; line <= 201; ++line) {
            text += QStringLiteral("line %1\n").arg(line);
        }
        DocumentWindow* window =
            openUnlocked(QStringLiteral("notes.vnote"), text, QStringLiteral("pw"));
        QVERIFY(window != nullptr);
        QPlainTextEdit* area = window->contentView()->textArea();
        QCOMPARE(area->textCursor().position(), 0);
        QCOMPARE(window->positionLabel()->text(), QStringLiteral("line 1, column 1"));
        QCOMPARE(area->verticalScrollBar()->value(), 0);
        QCOMPARE(area->font().family(),
                 QFontDatabase::systemFont(QFontDatabase::FixedFont).family());

        // Edit, lock, cancel the sheet, save: on disk it is; unlocking marks nothing.
        area->insertPlainText(QStringLiteral("edit "));
        // Locks while the edit is unsaved. The edit has to survive in the locked document, since
        // the save that follows runs without the password being entered again.
        app_->lockAll();
        PasswordViewDocument* sheet = sheetOf(window);
        QVERIFY(sheet != nullptr);
        sheet->reject();
        // The sheet does not have to be gone as soon as reject returns, so its removal is waited
        // for before the window is used again.
        QTRY_VERIFY(window->contentView()->passwordSheet() == nullptr);
        QVERIFY(window->save());
        QVERIFY(!window->isWindowModified());
        // Cancelling left the window locked and without a sheet, so one has to be brought up
        // before unlock has a field to fill in.
        window->contentView()->presentPasswordSheet();
        QVERIFY(unlock(window, QStringLiteral("pw")));
        QCOMPARE(window->contentView()->plain(), QStringLiteral("edit ") + text);
        QCoreApplication::processEvents(); // the clean marker's queued call
        QVERIFY(!window->isWindowModified());
    }

    void viewSettingsPersistAndNewWindowsFollow() {
        DocumentWindow* first = app_->newDocument();
        QPlainTextEdit* area = first->contentView()->textArea();
        QCOMPARE(area->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        // Taken before the zooming, as a number and not through the window, so it can still be
        // compared after the first application and its windows are gone.
        const int size = area->font().pointSize();
        action(first, QStringLiteral("word wrap"))->trigger();
        action(first, QStringLiteral("zoom in"))->trigger();
        action(first, QStringLiteral("zoom in"))->trigger();
        QCOMPARE(area->lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(area->font().pointSize(), size + 2);

        // Next start: a new application with the same settings file.
        app_->closeAll();
        // The new application is built before the assignment destroys the old one. QSettings
        // objects on one file within one process share their values, so the new one sees the
        // changes even if they were not written to disk yet. The window pointers from before must
        // not be used from here on.
        app_ = std::make_unique<VeilnoteApp>(prompts_, settingsIn(QStringLiteral("settings.ini")));
        DocumentWindow* again = app_->newDocument();
        QCOMPARE(again->contentView()->textArea()->lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(again->contentView()->textArea()->font().pointSize(), size + 2);
        action(again, QStringLiteral("reset zoom"))->trigger();
        QCOMPARE(again->contentView()->textArea()->font().pointSize(), size);
    }

    void recentFilesAreKeptClearedOrNotKeptAtAll() {
        EditorSettings& settings = app_->settings();
        QVERIFY(openUnlocked(QStringLiteral("a.vnote"), QStringLiteral("a"), QStringLiteral("pw")));
        QVERIFY(openUnlocked(QStringLiteral("b.vnote"), QStringLiteral("b"), QStringLiteral("pw")));
        // The file opened last comes first.
        QCOMPARE(settings.recentFiles(),
                 (QStringList{path(QStringLiteral("b.vnote")), path(QStringLiteral("a.vnote"))}));
        // Read but never opened (a wrong password, then the sheet left): not listed.
        DocumentWindow* unopened = app_->openFile(
            savedDocument(QStringLiteral("d.vnote"), QStringLiteral("d"), QStringLiteral("pw")));
        QVERIFY(unopened != nullptr);
        PasswordViewDocument* sheet = sheetOf(unopened);
        QVERIFY(sheet != nullptr);
        QTRY_VERIFY(sheet->isVisible());
        sheet->enterField()->setText(QStringLiteral("wrong"));
        sheet->submit();
        // The password is tried in the background, so submit returns before there is a result. The
        // message can be checked only once the sheet is no longer busy.
        QTRY_VERIFY(!sheet->isBusy());
        QVERIFY(!sheet->messageLine()->text().isEmpty());
        QTRY_VERIFY(!unopened->isWindowModified()); // the clean marker, queued, has run
        QCOMPARE(settings.recentFiles(),
                 (QStringList{path(QStringLiteral("b.vnote")), path(QStringLiteral("a.vnote"))}));
        // A file that is gone leaves the list when it cannot be opened.
        QVERIFY(app_->closeAll());
        QFile::remove(path(QStringLiteral("a.vnote")));
        QCOMPARE(app_->openFile(path(QStringLiteral("a.vnote"))), nullptr);
        QCOMPARE(settings.recentFiles(), QStringList{path(QStringLiteral("b.vnote"))});
        settings.clearRecentFiles();
        QVERIFY(settings.recentFiles().isEmpty());

        settings.setKeepsRecentFiles(false);
        QVERIFY(openUnlocked(QStringLiteral("c.vnote"), QStringLiteral("c"), QStringLiteral("pw")));
        QVERIFY(settings.recentFiles().isEmpty());
        // The key itself must be gone from the store. An empty list on screen would not be enough
        // if the paths were still in the file.
        QVERIFY(!settings.store().contains(QStringLiteral("recent/files")));
    }

    // Every password question has the sheets' field: hidden, with the eye; Return answers.
    void thePasswordQuestionsHaveTheSheetsField() {
        DialogPrompts dialogs;
        // askPasswordOnDisk runs the dialog and returns only when it is closed, so the answer has
        // to be arranged beforehand. The timer fires inside the dialog's own event loop. The same
        // pattern serves the file dialogs further down.
        QTimer::singleShot(0, this, [] {
            QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
            auto* field = QApplication::activeModalWidget()->findChild<QLineEdit*>();
            QVERIFY(field != nullptr);
            QCOMPARE(field->echoMode(), QLineEdit::Password);
            QVERIFY(!field->actions().isEmpty()); // the eye
            QTest::keyClicks(field, QStringLiteral("on disk"));
            QTest::keyClick(field, Qt::Key_Return);
        });
        QCOMPARE(dialogs.askPasswordOnDisk(nullptr, QStringLiteral("notes.vnote")),
                 std::optional(QStringLiteral("on disk")));
    }

    // The settings list documents: readable by their owner alone, from the first write on. With
    // "Keep a List" off, Qt's file dialogs keep no folder or history of their own either.
    void settingsArePrivateAndDialogsForgetWhenNoListIsKept() {
        EditorSettings& settings = app_->settings();
        settings.setWordWrap(false);
        // Writes the change out now; until then the file may not exist, and stat would fail.
        settings.store().sync();
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(settings.store().fileName()).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0600u);

        // Qt's own file dialog remembers its last folder and history in this store under the
        // FileDialog group, apart from the editor's settings.
        QSettings qt(QSettings::UserScope, QStringLiteral("QtProject"));
        // The round that keeps the list comes first and must leave both keys behind. It shows that
        // the dialog does write them, so their absence in the second round means something.
        for (const bool keep : {true, false}) {
            settings.setKeepsRecentFiles(keep);
            // Clears what an earlier dialog stored, so that each round sees only what its own
            // dialog writes.
            qt.remove(QStringLiteral("FileDialog"));
            qt.sync();
            DialogPrompts dialogs;
            // Cancelled as soon as it shows; it has been in the test's folder meanwhile.
            QTimer::singleShot(0, this, [] {
                QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
                qobject_cast<QDialog*>(QApplication::activeModalWidget())->reject();
            });
            QVERIFY(!dialogs.askSavePath(nullptr, path(QStringLiteral("x.vnote"))));
            qt.sync();
            QCOMPARE(qt.contains(QStringLiteral("FileDialog/lastVisited")), keep);
            QCOMPARE(qt.contains(QStringLiteral("FileDialog/history")), keep);
        }
    }

    // Each kind of file dialog starts where the user last chose a file in one of its kind, while
    // the list is kept; with "Keep a List" off, nothing of that stays.
    void fileDialogsStartWhereTheUserLastWas() {
        EditorSettings& settings = app_->settings();
        settings.setKeepsRecentFiles(true);
        QDir(dir_->path()).mkpath(QStringLiteral("notes"));
        QDir(dir_->path()).mkpath(QStringLiteral("photos"));
        const QString note = path(QStringLiteral("notes/a.vnote"));
        const QString photo = path(QStringLiteral("photos/b.jpg"));
        for (const QString& file : {note, photo}) {
            // The files must exist, because a dialog for opening files refuses to accept a name
            // that is not there.
            QFile(file).open(QIODevice::WriteOnly);
        }
        // Answers the next file dialog: notes where it started, then chooses `file` (or cancels).
        const auto answer = [this](QString* startedIn, const QString& file) {
            QTimer::singleShot(0, this, [startedIn, file] {
                QTRY_VERIFY(qobject_cast<QFileDialog*>(QApplication::activeModalWidget()));
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                *startedIn = dialog->directory().absolutePath();
                if (file.isEmpty()) {
                    dialog->reject();
                    return;
                }
                dialog->selectFile(file);
                // QFileDialog declares accept as protected while QDialog has it public. The call
                // through the base class is virtual, so the file dialog's own version still runs,
                // with its checks on the chosen file.
                static_cast<QDialog*>(dialog)->accept(); // as the Open button does
            });
        };
        DialogPrompts dialogs;
        DialogFileChooser chooser;
        QString startedIn;
        answer(&startedIn, note);
        // This choice sets the folder for documents and the next one the folder for tool inputs.
        // The two are kept apart, so photos must not show up as the start folder for documents.
        QCOMPARE(dialogs.askOpenPaths(nullptr), QStringList{note});
        answer(&startedIn, photo);
        QCOMPARE(chooser.chooseFile(true), std::optional(photo));

        answer(&startedIn, QString());
        dialogs.askOpenPaths(nullptr);
        QCOMPARE(startedIn, path(QStringLiteral("notes")));
        answer(&startedIn, QString());
        chooser.chooseFile(true);
        QCOMPARE(startedIn, path(QStringLiteral("photos")));
        answer(&startedIn, QString());
        // The save dialog shares the folder of the open dialog. The suggested name has no folder
        // of its own that could decide where the dialog starts.
        dialogs.askSavePath(nullptr, QStringLiteral("Untitled.vnote"));
        QCOMPARE(startedIn, path(QStringLiteral("notes")));

        settings.setKeepsRecentFiles(false);
        // Switching the list off forgets the folders already stored, at once and for both kinds.
        // The choice made after that must not store one again.
        QVERIFY(settings.dialogFolder(EditorSettings::DialogKind::documents).isEmpty());
        QVERIFY(settings.dialogFolder(EditorSettings::DialogKind::toolInputs).isEmpty());
        answer(&startedIn, note);
        dialogs.askOpenPaths(nullptr);
        QVERIFY(settings.dialogFolder(EditorSettings::DialogKind::documents).isEmpty());
        settings.store().sync();
        QVERIFY(!settings.store().contains(QStringLiteral("dialogs/documentsFolder")));
    }

    // The stronger format is the default, from the settings to the file: a new document starts
    // in it, keeps it through saving, reopening and locking (one salt while open: saves derive
    // no key), and Change Password takes it back to the original format when asked to.
    void theStrongerFormatFollowsTheDocument() {
        // Removes any stored value, so that the next line reads the built-in default.
        app_->settings().store().remove(QStringLiteral("security/newDocumentFormat"));
        QCOMPARE(app_->settings().newDocumentFormat(), 6);
        DocumentWindow* window = app_->newDocument();
        PasswordViewDocument* sheet = sheetOf(window);
        QVERIFY(sheet != nullptr && sheet->compatibleBox() != nullptr);
        QVERIFY(!sheet->compatibleBox()->isChecked());
        QVERIFY(unlock(window, QStringLiteral("pw")));
        window->contentView()->textArea()->insertPlainText(QStringLiteral("strong text"));
        prompts_.savePath = path(QStringLiteral("strong.vnote"));
        QVERIFY(window->save());
        const QByteArray first = readRegularFile(path(QStringLiteral("strong.vnote")));
        // The first byte is the format number, 6. The lengths are given explicitly here and below
        // because a zero byte would otherwise end the string early; the second comparison has one
        // at its very start.
        QCOMPARE(first.left(3), QByteArray("\x06\x56\x01", 3));
        // Read with the lowest byte first, the four bytes are 0x00040000, or 262144. Counted in
        // KiB, that is 256 MiB.
        QCOMPARE(first.mid(4, 4), QByteArray("\x00\x00\x04\x00", 4)); // 256 MiB

        window->contentView()->textArea()->insertPlainText(QStringLiteral(", edited"));
        QVERIFY(window->save());
        const QByteArray second = readRegularFile(path(QStringLiteral("strong.vnote")));
        // The first 28 bytes, the salt among them, stay the same from save to save while the
        // document is open, so the key in memory still fits the file. The 16 bytes after them must
        // differ each time, although the key is the same.
        QCOMPARE(second.left(28), first.left(28));
        QVERIFY(second.mid(28, 16) != first.mid(28, 16));

        QVERIFY(window->contentView()->lock());
        QCOMPARE(window->model().document().cipher.at(0), char{6});
        // Locking must drop the key as well as the text. The cipher stays, still in format 6, so
        // the unlock that follows needs only the password.
        QCOMPARE(window->model().document().key, nullptr);
        QVERIFY(unlock(window, QStringLiteral("pw")));
        QCOMPARE(window->contentView()->plain(), QStringLiteral("strong text, edited"));

        window->changePassword();
        // The sheet from the first unlock is finished with, so the pointer is fetched again for
        // the one that changePassword brings up.
        sheet = sheetOf(window);
        QVERIFY(sheet != nullptr && sheet->compatibleBox() != nullptr);
        QVERIFY(!sheet->compatibleBox()->isChecked()); // the document's own format
        sheet->compatibleBox()->setChecked(true);
        QVERIFY(unlock(window, QStringLiteral("new")));
        QVERIFY(window->save());
        VeilnoteDocument back = readDocument(path(QStringLiteral("strong.vnote")));
        // Read back from disk, the file starts with 5: the format chosen along with the new
        // password reached the save, and the text came with it.
        QCOMPARE(back.cipher.at(0), char{5});
        back.decrypt(QStringLiteral("new"));
        QCOMPARE(back.plain, QStringLiteral("strong text, edited"));

        // The setting back to the original: the box starts checked, and stays so for a document
        // of that format whose password changes.
        app_->settings().setNewDocumentFormat(5);
        DocumentWindow* plain = app_->newDocument();
        QVERIFY(sheetOf(plain) != nullptr && sheetOf(plain)->compatibleBox()->isChecked());
        QVERIFY(unlock(plain, QStringLiteral("pw")));
        plain->changePassword();
        // Both checks expect the box to be checked, but the first state comes from the setting and
        // this one from the document, which is of format 5 by then.
        QVERIFY(sheetOf(plain) != nullptr && sheetOf(plain)->compatibleBox()->isChecked());
    }

    // A document of the original format is offered the stronger one once it is open: Upgrade
    // derives the key and the next save writes format 6 (the bar says so until then; nothing on
    // disk changes before); Not Now is remembered for that document, and only for it. A lock
    // while the key is derived drops it, and the offer comes back with the unlock.
    void anOriginalFormatDocumentIsOfferedItsUpgrade() {
        DocumentWindow* window = openUnlocked(QStringLiteral("old.vnote"), "text", "pw");
        QVERIFY(window != nullptr);
        UpgradeBar* bar = window->upgradeBar();
        // The offer comes some time after the unlock, so it is waited for. Making the offer must
        // not count as an edit.
        QTRY_VERIFY(bar->isOffering());
        QCOMPARE(bar->message()->text(), QStringLiteral("original format document"));
        QVERIFY(!window->isWindowModified());

        QTest::mouseClick(bar->upgradeButton(), Qt::LeftButton);
        QCOMPARE(bar->message()->text(), QStringLiteral("upgrading format"));
        // Locks while the key for the stronger format is still being derived, which the message
        // above has just shown.
        app_->lockAll();
        QVERIFY(!bar->isVisible());
        QVERIFY(unlock(window, QStringLiteral("pw")));
        // Lets the derivation begun before the lock run out first. A late result that was wrongly
        // accepted would then show up in the checks below and not after them.
        waitForAllWork();
        QTRY_VERIFY(bar->isOffering()); // the key derived before the lock was dropped
        QVERIFY(!window->isWindowModified());

        QTest::mouseClick(bar->upgradeButton(), Qt::LeftButton);
        QTRY_COMPARE(bar->message()->text(), QStringLiteral("format 6 at next save"));
        QVERIFY(window->isWindowModified());
        const QString file = path(QStringLiteral("old.vnote"));
        // The upgrade has marked the window as modified, but the file still starts with 5. Only
        // the save turns it into 6.
        QCOMPARE(readRegularFile(file).at(0), char{5});
        QVERIFY(window->save());
        QCOMPARE(readRegularFile(file).at(0), char{6});
        QVERIFY(!bar->isVisible());
        QVERIFY(window->close());
        DocumentWindow* reopened = app_->openFile(file);
        QVERIFY(reopened != nullptr && unlock(reopened, QStringLiteral("pw")));
        QCOMPARE(reopened->contentView()->plain(), QStringLiteral("text"));
        // Gives an offer that is still queued the chance to appear, so that the bar being hidden
        // afterwards means none was made.
        QCoreApplication::processEvents();
        QVERIFY(!reopened->upgradeBar()->isVisible());

        DocumentWindow* declined = openUnlocked(QStringLiteral("kept.vnote"), "text", "pw");
        QTRY_VERIFY(declined->upgradeBar()->isOffering());
        QTest::mouseClick(declined->upgradeBar()->notNowButton(), Qt::LeftButton);
        QVERIFY(!declined->upgradeBar()->isVisible());
        QVERIFY(declined->close());
        // The window that was told Not Now is closed, so the answer has to be remembered outside
        // it for the reopened file to stay without an offer. The file itself still starts with 5.
        DocumentWindow* again = app_->openFile(path(QStringLiteral("kept.vnote")));
        QVERIFY(again != nullptr && unlock(again, QStringLiteral("pw")));
        QCoreApplication::processEvents();
        QVERIFY(!again->upgradeBar()->isVisible());
        QCOMPARE(readRegularFile(path(QStringLiteral("kept.vnote"))).at(0), char{5});
        DocumentWindow* other = openUnlocked(QStringLiteral("other.vnote"), "text", "pw");
        QTRY_VERIFY(other->upgradeBar()->isOffering());
    }

    void aChangedPasswordIsTheOnlyOneThatOpensTheFile() {
        DocumentWindow* window = openUnlocked(QStringLiteral("secret.vnote"),
                                              QStringLiteral("the text"), QStringLiteral("old"));
        QVERIFY(window != nullptr);
        // The clean marker runs on a later turn. Waiting for it here means that the modified flag
        // checked after the change can only come from the new password.
        QTRY_VERIFY(!window->isWindowModified());
        window->changePassword();
        PasswordViewDocument* sheet = sheetOf(window);
        QVERIFY(sheet != nullptr);
        QVERIFY(sheet->confirmField() != nullptr); // asked twice
        QCOMPARE(sheet->windowTitle(), QStringLiteral("change the password of secret.vnote"));
        sheet->enterField()->setText(QStringLiteral("new"));
        sheet->confirmField()->setText(QStringLiteral("other"));
        // Two different entries leave the sheet open with a message, and it can be filled in
        // again. The unlock below goes on with the same sheet.
        sheet->submit();
        QCOMPARE(sheet->messageLine()->text(), QStringLiteral("different passwords"));
        QVERIFY(unlock(window, QStringLiteral("new")));
        QVERIFY(window->isWindowModified()); // the next save writes it
        QVERIFY(window->save());

        VeilnoteDocument reopened = readDocument(path(QStringLiteral("secret.vnote")));
        // The failed attempt must leave the document usable, since the same object is decrypted
        // with the new password right after.
        QVERIFY_THROWS_EXCEPTION(VeilnoteError, reopened.decrypt(QStringLiteral("old")));
        reopened.decrypt(QStringLiteral("new"));
        QCOMPARE(reopened.plain, QStringLiteral("the text"));
    }

    void savingOverAFileChangedElsewhereAsks() {
        DocumentWindow* window = openUnlocked(QStringLiteral("shared.vnote"),
                                              QStringLiteral("mine"), QStringLiteral("pw"));
        QVERIFY(window != nullptr);
        window->contentView()->textArea()->insertPlainText(QStringLiteral(" edited"));
        // Another program writes the file meanwhile.
        VeilnoteDocument theirs;
        theirs.setPassword(QStringLiteral("pw"));
        theirs.plain = QStringLiteral("theirs");
        writeDocument(path(QStringLiteral("shared.vnote")), theirs);
        // The other program's bytes are kept to prove that neither the cancelled save nor the one
        // to another path touched its file.
        const QByteArray onDisk = readRegularFile(path(QStringLiteral("shared.vnote")));

        prompts_.changedAnswer = DocumentPrompts::ChangedAnswer::cancel;
        QVERIFY(!window->save());
        QCOMPARE(prompts_.changedQuestions, 1);
        QCOMPARE(readRegularFile(path(QStringLiteral("shared.vnote"))), onDisk);
        QVERIFY(window->isWindowModified());

        prompts_.changedAnswer = DocumentPrompts::ChangedAnswer::saveElsewhere;
        prompts_.savePath = path(QStringLiteral("mine.vnote"));
        QVERIFY(window->save());
        QCOMPARE(readRegularFile(path(QStringLiteral("shared.vnote"))), onDisk);
        // Saving elsewhere moves the window to the new file, so later saves go to mine.vnote and
        // compare against that one.
        QCOMPARE(window->filePath(), path(QStringLiteral("mine.vnote")));

        // Its own file, unchanged since: no question.
        window->contentView()->textArea()->insertPlainText(QStringLiteral("!"));
        QVERIFY(window->save());
        // The count is still 2, one for the cancelled save and one for the save elsewhere. The
        // save just done added none.
        QCOMPARE(prompts_.changedQuestions, 2);

        QFile::remove(path(QStringLiteral("mine.vnote")));
        prompts_.changedAnswer = DocumentPrompts::ChangedAnswer::overwrite;
        window->contentView()->textArea()->insertPlainText(QStringLiteral("?"));
        QVERIFY(window->save()); // gone meanwhile: asked, then written again
        QCOMPARE(prompts_.changedQuestions, 3);
        QVERIFY(QFile::exists(path(QStringLiteral("mine.vnote"))));
    }

    // Another program gave the file another password (veilnote-cli passwd): saving over it never
    // brings the retired password back unless the user says so. Asked for the password the file
    // has now, the window saves under it once it opens the file.
    void aPasswordChangedOnDiskIsNeverBroughtBackSilently() {
        using Answer = DocumentPrompts::ChangedAnswer;
        // Only two answers write the file: keeping this document's password, which leaves the old
        // one in force, and giving the right password of the file, which saves the window's text
        // under the new one. In the other three the file stays as the other program left it and
        // opens with "new".
        const struct {
            const char* name;
            Answer answer;
            std::optional<QString> given;
            bool written;
            const char* opensWith;
        } cases[] = {
            {"cancel", Answer::cancel, {}, false, "new"},
            {"keep this document's password, knowingly", Answer::keepMyPassword, {}, true, "old"},
            {"its password, mistyped", Answer::useItsPassword, QStringLiteral("wrong"), false,
             "new"},
            {"its password, not given", Answer::useItsPassword, std::nullopt, false, "new"},
            {"its password", Answer::useItsPassword, QStringLiteral("new"), true, "new"},
        };
        const QString file = path(QStringLiteral("shared.vnote"));
        for (const auto& c : cases) {
            // Writes shared.vnote afresh with the password old, so each case starts from the same
            // state whatever the case before left on disk.
            DocumentWindow* window = openUnlocked(QStringLiteral("shared.vnote"),
                                                  QStringLiteral("text"), QStringLiteral("old"));
            QVERIFY(window != nullptr);
            window->contentView()->textArea()->selectAll();
            window->contentView()->textArea()->insertPlainText(QStringLiteral("mine text"));
            VeilnoteDocument passwd; // the file under its new password, as passwd leaves it
            passwd.setPassword(QStringLiteral("new"));
            passwd.plain = QStringLiteral("text");
            writeDocument(file, passwd);
            const QByteArray before = readRegularFile(file);

            // The prompts record across cases, so their lists are emptied to hold this save's
            // questions alone.
            prompts_.passwordsOnDisk.clear();
            prompts_.errors.clear();
            prompts_.changedAnswer = c.answer;
            prompts_.passwordOnDisk = c.given;
            QCOMPARE(window->save(), c.written);
            // The prompt is told that the password on disk is another one, and it is asked exactly
            // once, whichever answer follows.
            QCOMPARE(prompts_.passwordsOnDisk, QList<DocumentPrompts::PasswordOnDisk>{
                                                   DocumentPrompts::PasswordOnDisk::other});
            VeilnoteDocument reopened = readDocument(file);
            reopened.decrypt(QLatin1String(c.opensWith));
            QCOMPARE(reopened.plain,
                     c.written ? QStringLiteral("mine text") : QStringLiteral("text"));
            if (!c.written) {
                QCOMPARE(readRegularFile(file), before);
            }
            // Only the mistyped password leads to an error. An empty optional compares unequal to
            // any string, so the cases with no password given expect none.
            QCOMPARE(prompts_.errors.size(), c.given == QStringLiteral("wrong") ? 1 : 0);
            // After a save that was turned down the window still counts as edited, and closing it
            // would ask. The flag is cleared so that close goes straight through.
            window->setWindowModified(false);
            QVERIFY(window->close());
            // The next case opens the same path, so the old window must be gone from the
            // application's list first.
            QTRY_VERIFY(app_->windows().isEmpty());
        }

        // The same password: nothing to lose, the plain question. A file that cannot be checked,
        // and a locked window, cannot tell.
        DocumentWindow* window = openUnlocked(QStringLiteral("shared.vnote"),
                                              QStringLiteral("text"), QStringLiteral("new"));
        QVERIFY(window != nullptr);
        writeDocument(file, [] {
            VeilnoteDocument theirs;
            theirs.setPassword(QStringLiteral("new"));
            theirs.plain = QStringLiteral("theirs");
            return theirs;
        }());
        prompts_.passwordsOnDisk.clear();
        // The three saves that follow are all cancelled. They serve only to record what the prompt
        // is told about the password on disk each time.
        prompts_.changedAnswer = Answer::cancel;
        QVERIFY(!window->save());
        // A file whose key would take minutes to make is not checked: no telling.
        writeFileAtomically(file, test::mostCostlyContainer());
        QVERIFY(!window->save());
        // The costly file is still in place, yet the answer is now locked and not uncheckable: the
        // state of the window decides before the file is considered.
        app_->lockAll();
        QVERIFY(!window->save());
        QCOMPARE(prompts_.passwordsOnDisk, (QList<DocumentPrompts::PasswordOnDisk>{
                                               DocumentPrompts::PasswordOnDisk::same,
                                               DocumentPrompts::PasswordOnDisk::uncheckable,
                                               DocumentPrompts::PasswordOnDisk::locked}));
    }

    void loggingOutAsksForEveryEditedWindow() {
        DocumentWindow* kept =
            openUnlocked(QStringLiteral("a.vnote"), QStringLiteral("a"), QStringLiteral("pw"));
        DocumentWindow* other =
            openUnlocked(QStringLiteral("b.vnote"), QStringLiteral("b"), QStringLiteral("pw"));
        QVERIFY(kept != nullptr && other != nullptr);
        // Puts the new character in front, so the saved text must read "1a".
        kept->contentView()->textArea()->moveCursor(QTextCursor::Start);
        kept->contentView()->textArea()->insertPlainText(QStringLiteral("1"));
        other->contentView()->textArea()->insertPlainText(QStringLiteral("2"));

        // The argument says whether the user may be asked. With unsaved edits and no permission to
        // ask, the only answer that loses nothing is to refuse.
        QVERIFY(!app_->commitData(false)); // may not ask: the logout waits
        prompts_.closeAnswer = DocumentPrompts::CloseAnswer::cancel;
        QVERIFY(!app_->commitData(true));
        // Cancelling must leave both windows as they were, with neither of them saved.
        QVERIFY(kept->isWindowModified() && other->isWindowModified());

        prompts_.closeAnswer = DocumentPrompts::CloseAnswer::save;
        QVERIFY(app_->commitData(true));
        QVERIFY(!kept->isWindowModified() && !other->isWindowModified());
        VeilnoteDocument saved = readDocument(path(QStringLiteral("a.vnote")));
        saved.decrypt(QStringLiteral("pw"));
        QCOMPARE(saved.plain, QStringLiteral("1a"));
        QVERIFY(kept->isVisible()); // nothing is closed: the session may yet go on
    }

    // Drawn in the palette's colours: light strokes on a dark theme, dark ones on a light theme.
    void toolbarIconsFollowThePalette() {
        DocumentWindow* window = app_->newDocument();
        // Taken once and kept through both palette changes. The same icon has to give new colours
        // when it is drawn again, without being fetched anew from the action.
        const QIcon icon = window->contentView()->typeActions()[0]->icon();
        const QPalette original = QApplication::palette();
        const auto meanLightness = [&icon] {
            const QImage image = icon.pixmap(QSize(48, 48)).toImage();
            double sum = 0;
            int count = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor pixel = image.pixelColor(x, y);
                    // Leaves out the transparent ground and the faint edges of the strokes, which
                    // would blur the mean. The result lies between 0 and 1, or is -1 if no pixel
                    // is opaque enough.
                    if (pixel.alpha() > 200) {
                        sum += pixel.lightnessF();
                        ++count;
                    }
                }
            }
            return count > 0 ? sum / count : -1.0;
        };
        QPalette dark;
        dark.setColor(QPalette::ButtonText, Qt::white);
        dark.setColor(QPalette::Highlight, QColor(0x9a, 0xb8, 0xff));
        QApplication::setPalette(dark);
        // White has a lightness of 1 and this highlight about 0.80, so strokes in either colour
        // stay above 0.7.
        QVERIFY(meanLightness() > 0.7);
        QPalette light;
        light.setColor(QPalette::ButtonText, Qt::black);
        light.setColor(QPalette::Highlight, QColor(0x30, 0x40, 0x90));
        QApplication::setPalette(light);
        // Black has a lightness of 0, but this highlight has about 0.38, from (0x30 + 0x90) / 2
        // over 255. An icon drawn in the highlight alone would fail, so the black strokes must
        // weigh enough to bring the mean under 0.3.
        QVERIFY(meanLightness() < 0.3);
        // The palette belongs to the whole application, so it is put back for the tests that
        // follow.
        QApplication::setPalette(original);
    }

    // Also run with QT_SCALE_FACTOR=2, where the screen is half as large to the window.
    void aNewWindowFitsTheScreen() {
        DocumentWindow* window = app_->newDocument();
        QTRY_VERIFY(window->isVisible());
        const QRect free = window->screen()->availableGeometry();
        // The available geometry leaves out panels and docks, and the frame geometry takes in the
        // title bar, so the window has to fit with its decorations.
        QVERIFY2(free.contains(window->frameGeometry()),
                 qPrintable(QStringLiteral("%1x%2 on %3x%4")
                                .arg(window->frameGeometry().width())
                                .arg(window->frameGeometry().height())
                                .arg(free.width())
                                .arg(free.height())));
    }

    void newWindowsCascadeOnTheScreen() {
        DocumentWindow* first = app_->newDocument();
        QTRY_VERIFY(first->isVisible());
        first->activateWindow();
        DocumentWindow* second = app_->newDocument();
        // The second window must not cover the first exactly, yet the shift may not push either of
        // them off the available screen.
        QVERIFY(second->pos() != first->pos());
        const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
        for (DocumentWindow* window : {first, second}) {
            QVERIFY(free.contains(window->frameGeometry()));
        }
    }
};

// Makes the QApplication that widgets need and runs the private slots in the order they are
// declared, with init before each test and cleanup after it.
QTEST_MAIN(EverydayEditingTest)
#include "everyday_editing_test.moc"
