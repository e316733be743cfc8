// What an attacker who can read the process's memory finds after Lock and after a window has
// closed: no copy of the document's text or of its password, in UTF-8 or UTF-16. The secrets
// exist in the test only masked, and reach the editor one key press at a time, so that every
// copy found is one the editor made.
#include "application/veilnote_app.h"
#include "common/background_work.h"
#include "costly_container.h"
#include "document_window/bars/conflict_bar.h"
#include "document_window/content_view.h"
#include "document_window/document_window.h"
#include "document_window/find_bar.h"
#include "helper_processes.h"
#include "memory_scan.h"
#include "merge_window/merge_dialog.h"
#include "password/password_view_document.h"
#include "scripted_prompts.h"
#include "veilnote/derive/helper_deriver.h"
#include "window_helpers.h"

#include "common/editor_settings.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <argon2.h>
#include <strings.h>

#include <array>
#include <vector>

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

    // Another program pastes what this one holds on the clipboard, in `format`; what it got
    // goes nowhere (reading it would put a copy in this process).
    static bool pasteElsewhere(const char* format) {
        QProcess paste;
        paste.setStandardOutputFile(QProcess::nullDevice());
        paste.start(QStringLiteral("xclip"),
                    {QStringLiteral("-o"), QStringLiteral("-selection"),
                     QStringLiteral("clipboard"), QStringLiteral("-t"), QLatin1String(format)});
        // The event loop runs meanwhile: this process answers the request.
        return QTest::qWaitFor([&] { return paste.state() == QProcess::NotRunning; }, 30000) &&
               paste.exitStatus() == QProcess::NormalExit && paste.exitCode() == 0;
    }

    // A new window with `text` typed into it under `password`.
    DocumentWindow* typedWindow(VeilnoteApp& app, const test::MaskedSecret& text,
                                const test::MaskedSecret& password) {
        DocumentWindow* window = app.newDocument();
        if (!unlock(window, password, true) ||
            !QTest::qWaitFor([&] { return QApplication::activeWindow() == window; })) {
            return nullptr;
        }
        type(window->contentView()->textArea(), text);
        return window;
    }

    // The sheet, with the keyboard, of a document whose header asks for seconds of work (256 MiB
    // in 16 passes on one lane), allowed when asked.
    static PasswordViewDocument* sheetOfLongKey(VeilnoteApp& app, test::ScriptedPrompts& prompts,
                                                const QTemporaryDir& dir) {
        QFile planted(dir.filePath(QStringLiteral("long.vnote")));
        const QByteArray container = test::containerAsking(1, 256 << 10, 16);
        if (!planted.open(QIODevice::WriteOnly) || planted.write(container) != container.size()) {
            return nullptr;
        }
        planted.close();
        prompts.costlyKeyAnswer = true;
        prompts.closeAnswer = DocumentPrompts::CloseAnswer::discard;
        DocumentWindow* window = app.openFile(planted.fileName());
        PasswordViewDocument* sheet = window != nullptr ? test::sheetOf(window) : nullptr;
        if (sheet == nullptr ||
            !QTest::qWaitFor([&] { return QApplication::activeWindow() == sheet; })) {
            return nullptr;
        }
        return sheet;
    }

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        // Keys are derived in the helper program, as the editor derives them.
        QCOMPARE(derive::useHelperProgram(VEILNOTE_DERIVE_PROGRAM), derive::HelperFault::none);
    }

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

    // K of the stronger format is derived here as the file's header says, independently of the
    // editor, and kept masked; the buffers it passed through are wiped.
    static test::MaskedSecret strongKeyOf(const test::MaskedSecret& password,
                                          const QByteArray& file) {
        std::vector<unsigned char> bytes(password.size());
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<unsigned char>(password.at(i));
        }
        const auto at = [&](int offset) {
            return qFromLittleEndian<quint32>(file.constData() + offset);
        };
        std::array<unsigned char, 32> key{};
        const int result =
            argon2id_hash_raw(at(8), at(4), static_cast<unsigned char>(file.at(3)), bytes.data(),
                              bytes.size(), file.constData() + 12, 16, key.data(), key.size());
        constexpr unsigned char mask = 0x3c;
        std::vector<unsigned char> masked(key.size());
        for (std::size_t i = 0; i < key.size(); ++i) {
            masked[i] = key[i] ^ mask;
        }
        explicit_bzero(key.data(), key.size());
        explicit_bzero(bytes.data(), bytes.size());
        if (result != ARGON2_OK) {
            qWarning("argon2: %s", argon2_error_message(result));
        }
        return {std::move(masked), mask};
    }

    // An unlocked document of the stronger format holds its key so that saving derives none,
    // and its password beside the key in the same locked page, nowhere else; Lock wipes both,
    // with the text.
    void theStrongerFormatsKeyGoesWithTheLock() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        QSKIP("needs a build without sanitizers");
#endif
        const auto text = test::MaskedSecret::random(40, 41);
        const auto password = test::MaskedSecret::random(16, 42);
        QTemporaryDir dir;
        test::ScriptedPrompts prompts;
        VeilnoteApp app(prompts,
                        std::make_unique<EditorSettings>(std::make_unique<QSettings>(
                            dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat)));
        app.settings().setNewDocumentFormat(6);
        DocumentWindow* window = typedWindow(app, text, password);
        QVERIFY(window != nullptr);
        prompts.savePath = dir.filePath(QStringLiteral("strong.vnote"));
        QVERIFY(window->save());
        QFile saved(dir.filePath(QStringLiteral("strong.vnote")));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray file = saved.readAll();
        QCOMPARE(file.at(0), char{6});
        const test::MaskedSecret key = strongKeyOf(password, file);
        QVERIFY2(key.countCopies().utf8 >= 1, "the scan finds the key the document holds");
        settle();
        const auto held = password.countCopies();
        qInfo("unlocked password: %zu UTF-8, %zu UTF-16", held.utf8, held.utf16);
        QCOMPARE(held.utf16, std::size_t{0}); // no QString of it
        QCOMPARE(held.utf8, std::size_t{1});  // the one beside the key

        app.lockAll();
        QVERIFY(window->isLocked());
        const auto locked = copies("after Lock", text, password);
        QCOMPARE(locked.first, std::size_t{0});
        QCOMPARE(locked.second, std::size_t{0});
        QCOMPARE(key.countCopies().utf8, std::size_t{0});
        prompts.closeAnswer = DocumentPrompts::CloseAnswer::discard;
        app.closeAll();
    }

    // Lock while the password of a document of the stronger format is being checked (its key
    // takes a second to derive), with keys typed meanwhile: the window locks at once, and once
    // the work has ended on its worker nothing is left of the text, the password, the keys typed
    // or the key.
    void aLockWhileThePasswordIsCheckedLeavesNoCopy() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        QSKIP("needs a build without sanitizers");
#endif
        const auto text = test::MaskedSecret::random(40, 51);
        const auto password = test::MaskedSecret::random(16, 52);
        const auto typedMeanwhile = test::MaskedSecret::random(24, 53);
        QTemporaryDir dir;
        test::ScriptedPrompts prompts;
        prompts.closeAnswer = DocumentPrompts::CloseAnswer::discard;
        VeilnoteApp app(prompts,
                        std::make_unique<EditorSettings>(std::make_unique<QSettings>(
                            dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat)));
        app.settings().setNewDocumentFormat(6);
        DocumentWindow* writer = typedWindow(app, text, password);
        QVERIFY(writer != nullptr);
        prompts.savePath = dir.filePath(QStringLiteral("strong.vnote"));
        QVERIFY(writer->save());
        QVERIFY(writer->close());
        QFile saved(*prompts.savePath);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const test::MaskedSecret key = strongKeyOf(password, saved.readAll());

        DocumentWindow* window = app.openFile(*prompts.savePath);
        QVERIFY(window != nullptr);
        PasswordViewDocument* sheet = test::sheetOf(window);
        QVERIFY(sheet != nullptr);
        QTRY_COMPARE(QApplication::activeWindow(), sheet);
        type(sheet->enterField(), password);
        QTest::keyClick(sheet->enterField(), Qt::Key_Return);
        QVERIFY(sheet->isBusy());
        type(QApplication::focusWidget(), typedMeanwhile);
        QVERIFY2(typedMeanwhile.countCopies().total() >= 1, "the scan finds the keys held");
        app.lockAll();
        QVERIFY(!sheet->isBusy());
        QVERIFY(window->contentView()->plain().isEmpty());

        waitForAllWork(); // the derivation ends with its helper, the decryption on its worker
        const auto locked = copies("locked while checked", text, password);
        QCOMPARE(locked.first, std::size_t{0});
        QCOMPARE(locked.second, std::size_t{0});
        QCOMPARE(typedMeanwhile.countCopies().total(), std::size_t{0});
        QCOMPARE(key.countCopies().utf8, std::size_t{0});
        QVERIFY(!window->contentView()->state().unlocked());
        app.closeAll();
    }

    // A key whose header asks for seconds of work (256 MiB in 16 passes on one lane, allowed
    // when asked), given up on while it is derived: by Lock, or by Cancel, after which the field
    // is emptied. Once the work has ended on its worker, which ending the helper program makes
    // at once, nothing is left of the password, and no helper is left either.
    void aDerivationGivenUpOnLeavesNoCopy_data() {
        QTest::addColumn<bool>("byLock");
        QTest::newRow("Lock") << true;
        QTest::newRow("Cancel") << false;
    }
    void aDerivationGivenUpOnLeavesNoCopy() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        QSKIP("needs a build without sanitizers");
#endif
        QFETCH(bool, byLock);
        const auto password = test::MaskedSecret::random(20, byLock ? 61 : 62);
        QTemporaryDir dir;
        test::ScriptedPrompts prompts;
        VeilnoteApp app(prompts);
        PasswordViewDocument* sheet = sheetOfLongKey(app, prompts, dir);
        QVERIFY(sheet != nullptr);
        type(sheet->enterField(), password);
        QTest::keyClick(sheet->enterField(), Qt::Key_Return);
        QVERIFY(sheet->isBusy());
        QTRY_VERIFY_WITH_TIMEOUT(!test::helpersOfMine().empty(), 60000);
        QVERIFY2(password.countCopies().total() >= 1, "the scan finds the password");

        if (byLock) {
            app.lockAll();
        } else {
            QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        }
        QVERIFY(!sheet->isBusy());
        QTRY_COMPARE_WITH_TIMEOUT(workInProgress(), 0, 60000);
        QVERIFY(test::helpersOfMine().empty());
        if (!byLock) {
            sheet->clearFields(); // what the user typed stays in the field for another try
        }
        settle();
        const auto left = password.countCopies();
        qInfo("%-24s password: %zu UTF-8, %zu UTF-16", byLock ? "given up by Lock" : "by Cancel",
              left.utf8, left.utf16);
        QCOMPARE(left.total(), std::size_t{0});
        app.closeAll();
    }

    // Escape and Return, again and again, on a key that takes seconds: each new attempt ends
    // the derivation before it, so one document never has two under way, and the memory of one
    // given up on goes with its helper.
    void retriesDeriveOneKeyAtATime() {
        QTemporaryDir dir;
        test::ScriptedPrompts prompts;
        VeilnoteApp app(prompts);
        PasswordViewDocument* sheet = sheetOfLongKey(app, prompts, dir);
        QVERIFY(sheet != nullptr);
        QTest::keyClicks(sheet->enterField(), QStringLiteral("not the password"));
        pid_t before = 0;
        for (int attempt = 0; attempt < 5; ++attempt) {
            QTest::keyClick(sheet->enterField(), Qt::Key_Return);
            QVERIFY(sheet->isBusy());
            QTRY_VERIFY_WITH_TIMEOUT(!test::helpersOfMine().empty() || !sheet->isBusy(), 60000);
            QTRY_COMPARE_WITH_TIMEOUT(test::helpersOfMine().size(), std::size_t{1}, 60000);
            const pid_t now = test::helpersOfMine().front();
            QVERIFY(now != before);
            before = now;
            QTest::keyClick(sheet->enterField(), Qt::Key_Escape);
            QVERIFY(!sheet->isBusy());
            QTRY_VERIFY_WITH_TIMEOUT(test::helpersOfMine().empty(), 60000);
        }
        app.closeAll();
    }

    // What was searched for is words of the document: Lock forgets the find and replace fields,
    // their undo history included.
    void lockForgetsTheFindBar() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        QSKIP("needs a build without sanitizers");
#endif
        const auto text = test::MaskedSecret::random(40, 21);
        const auto term = test::MaskedSecret::random(20, 22);
        const auto replacement = test::MaskedSecret::random(20, 23);
        const auto password = test::MaskedSecret::random(16, 24);
        test::ScriptedPrompts prompts;
        VeilnoteApp app(prompts);
        DocumentWindow* window = typedWindow(app, text, password);
        QVERIFY(window != nullptr);
        QTest::keyClick(window, Qt::Key_H, Qt::ControlModifier); // Replace
        auto* bar = window->findChild<FindBar*>();
        QVERIFY(bar != nullptr);
        QTRY_VERIFY(bar->findField()->hasFocus());
        type(bar->findField(), term);
        QTest::keyClick(bar->findField(), Qt::Key_Return);
        type(bar->replaceField(), replacement);
        QTest::keyClick(bar->findField(), Qt::Key_Escape);
        QVERIFY(copies("searched", term, replacement).first >= 1);

        app.lockAll();
        const auto locked = copies("after Lock", term, replacement);
        QCOMPARE(locked.first, std::size_t{0});
        QCOMPARE(locked.second, std::size_t{0});
        QVERIFY(bar->findField()->text().isEmpty());
        QVERIFY(!bar->findField()->isUndoAvailable());
        prompts.closeAnswer = DocumentPrompts::CloseAnswer::discard;
        app.closeAll();
    }

    // Another program pastes the copied text (as HTML, or as a long plain text): what the X11
    // transfer left behind in this process goes with Lock.
    void lockLeavesNothingOfAPasteElsewhere_data() {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<int>("length");
        QTest::newRow("as HTML") << QByteArray("text/html") << 48;
        QTest::newRow("1.4 KB as UTF8_STRING") << QByteArray("UTF8_STRING") << 1400;
    }
    void lockLeavesNothingOfAPasteElsewhere() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        QSKIP("needs a build without sanitizers");
#endif
        if (QGuiApplication::platformName() != QLatin1String("xcb") ||
            QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty()) {
            QSKIP("needs X11 and xclip");
        }
        QFETCH(QByteArray, format);
        QFETCH(int, length);
        const auto text = test::MaskedSecret::random(static_cast<std::size_t>(length), 31);
        const auto password = test::MaskedSecret::random(16, 32);
        test::ScriptedPrompts prompts;
        VeilnoteApp app(prompts);
        DocumentWindow* window = typedWindow(app, text, password);
        QVERIFY(window != nullptr);
        QPlainTextEdit* area = window->contentView()->textArea();
        area->selectAll();
        area->copy();
        QVERIFY(pasteElsewhere(format.constData()));

        app.lockAll();
        const auto locked = copies("after a paste and Lock", text, password);
        QCOMPARE(locked.first, std::size_t{0});
        QCOMPARE(locked.second, std::size_t{0});
        prompts.closeAnswer = DocumentPrompts::CloseAnswer::discard;
        app.closeAll();
    }

    // A window that closes takes back what it put on the clipboard, while another window stays.
    void aClosingWindowTakesBackItsCopies() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        QSKIP("needs a build without sanitizers");
#endif
        const auto first = test::MaskedSecret::random(40, 41);
        const auto second = test::MaskedSecret::random(40, 42);
        const auto password = test::MaskedSecret::random(16, 43);
        test::ScriptedPrompts prompts;
        prompts.closeAnswer = DocumentPrompts::CloseAnswer::discard;
        VeilnoteApp app(prompts);
        DocumentWindow* copiedFrom = typedWindow(app, first, password);
        QVERIFY(copiedFrom != nullptr);
        QPlainTextEdit* area = copiedFrom->contentView()->textArea();
        area->selectAll();
        area->copy();
        DocumentWindow* stays = typedWindow(app, second, password);
        QVERIFY(stays != nullptr);
        QVERIFY(!QGuiApplication::clipboard()->text().isEmpty());

        QVERIFY(copiedFrom->close());
        QTRY_VERIFY(QGuiApplication::clipboard()->text().isEmpty());
        const auto closed = copies("after closing the first", first, password);
        QCOMPARE(closed.first, std::size_t{0});
        QVERIFY(copies("the second stays", second, password).first >= 1);
        app.closeAll();
    }

    // A sync conflict merged in the merge window: the other machine's text is read in, compared
    // and shown; Lock closes the window, and nothing of either text is left. The other text is
    // typed, saved and its window closed first, as every secret here reaches the editor by keys.
    void aLockDuringAMergeLeavesNoCopy() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        QSKIP("needs a build without sanitizers");
#endif
        const auto mine = test::MaskedSecret::random(40, 71);
        const auto theirs = test::MaskedSecret::random(40, 72);
        const auto password = test::MaskedSecret::random(16, 73);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("notes.vnote"));
        const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.vnote"));
        test::ScriptedPrompts prompts;
        prompts.closeAnswer = DocumentPrompts::CloseAnswer::discard;
        VeilnoteApp app(prompts);
        DocumentWindow* other = typedWindow(app, theirs, password);
        QVERIFY(other != nullptr);
        prompts.savePath = elsewhere;
        QVERIFY(other->save());
        QVERIFY(other->close());
        DocumentWindow* window = typedWindow(app, mine, password);
        QVERIFY(window != nullptr);
        prompts.savePath = file;
        QVERIFY(window->save());
        QCOMPARE(copies("the other closed", theirs, password).first, std::size_t{0});

        // As Syncthing leaves it: this window's save renamed to the copy, the other machine's
        // under the document's name.
        QVERIFY(QFile::rename(file, dir.filePath(QStringLiteral(
                                        "notes.sync-conflict-20270102-223940-Z4UAHHM.vnote"))));
        QVERIFY(QFile::rename(elsewhere, file));
        QTRY_VERIFY(window->conflictBar()->isVisible());
        QTest::mouseClick(window->conflictBar()->mergeButton(), Qt::LeftButton);
        MergeDialog* merge = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((merge = window->findChild<MergeDialog*>()) != nullptr &&
                                     merge->isVisible() && !merge->isComparing(),
                                 30000);
        QVERIFY2(copies("in the merge window", theirs, password).first >= 1,
                 "the scan finds the other text");

        app.lockAll();
        QTRY_VERIFY(window->isLocked());
        QTRY_COMPARE(window->findChild<MergeDialog*>(), nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(workInProgress(), 0, 60000);
        const auto locked = copies("after Lock", theirs, password);
        QCOMPARE(locked.first, std::size_t{0});
        QCOMPARE(locked.second, std::size_t{0});
        QCOMPARE(copies("this window's", mine, password).first, std::size_t{0});
        app.closeAll();
    }
};

QTEST_MAIN(MemoryScanTest)
#include "memory_scan_test.moc"
