// Takes the README's screenshots of the editor: run under an X server with a window manager
// (scripts/screenshot does that). Usage: screenshots OUTPUT_FOLDER [de]
// With "de" it takes the password sheets and the typing notice in German instead, the way a
// German desktop shows them (run it with QT_SCALE_FACTOR=2 to see them on a high-density screen).
#include "application/veilnote_app.h"
#include "common/window_texts.h"
#include "document_window/content_view.h"
#include "document_window/document_prompts.h"
#include "document_window/document_window.h"
#include "document_window/find_bar.h"
#include "password/password_view_document.h"
#include "veilnote/document/veilnote_document.h"
#include "veilnote/resources/string_table.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>

#include <cstdio>

using namespace veilnote;

namespace {

// Answers each question at once and without a dialog, so the run never waits for a person and no
// dialog gets into a picture. The answers decline, cancel, postpone or discard.
class NoPrompts final : public DocumentPrompts {
public:
    QStringList askOpenPaths(QWidget*) override { return {}; }
    std::optional<QString> askSavePath(QWidget*, const QString&) override { return std::nullopt; }
    // Discard lets a window with unsaved edits close, where cancel would mean keeping it open.
    CloseAnswer askSaveChanges(QWidget*, const QString&) override { return CloseAnswer::discard; }
    std::optional<QString> askPasswordOnDisk(QWidget*, const QString&) override { return {}; }
    ChangedAnswer askChangedOnDisk(QWidget*, const QString&, PasswordOnDisk) override {
        return ChangedAnswer::cancel;
    }
    std::optional<QString> askCopyPassword(QWidget*, const QString&, const QString&) override {
        return std::nullopt;
    }
    bool confirmReplace(QWidget*, const QString&) override { return false; }
    std::optional<int> askLineNumber(QWidget*, int, int) override { return std::nullopt; }
    RecoveryAnswer askRestore(QWidget*, const QString&, const QDateTime&) override {
        return RecoveryAnswer::later;
    }
    std::optional<QString> askRecoveryPassword(QWidget*, const QString&,
                                               const QDateTime&) override {
        return std::nullopt;
    }
    bool allowCostlyKey(QWidget*, const QString&, const KeyCost&) override { return false; }
    bool confirmReload(QWidget*, const QString&) override { return false; }
    // Errors are dropped here; a failed run shows in the `ok` results and the exit code instead.
    void showError(QWidget*, const QString&, const QString&) override {}
};

const char* sampleText = "Wi-Fi at the cabin: larch-harbour-42\n"
                         "Locker code: 7134\n\n"
                         "Notes for Friday\n"
                         "- call the notary about the deed\n"
                         "- passport renewal form is in the blue folder\n";

// Goes through the file format and back, so the result is a document as loaded from disk, which
// needs its password, "sample", before the text can be seen. Password and text must both be set
// before fileContents() is taken.
VeilnoteDocument lockedSample() {
    VeilnoteDocument document;
    document.setPassword(QStringLiteral("sample"));
    document.plain = QString::fromUtf8(sampleText);
    return VeilnoteDocument::fromFileContents(document.fileContents());
}

// Grabs a rectangle of the screen instead of rendering the widget, so the window frame and an open
// menu are included, and so is anything lying on top. An empty `also` leaves the frame as it is.
// With a frame of 400 by 300 at 0,0 and a menu of 200 by 400 at 10,50, the picture is 400 by 450.
bool save(QWidget* window, const QString& path, QRect also = {}) {
    QTest::qWait(400); // let the window manager and the sheet settle
    const QRect frame = window->frameGeometry().united(also);
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(
        0, frame.x(), frame.y(), frame.width(), frame.height());
    const bool ok = shot.save(path);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

// The sheet comes up some time after the window is shown, so this looks for it up to 100 times, 50
// ms apart, about five seconds, and then returns null.
PasswordViewDocument* sheetOf(DocumentWindow* window) {
    for (int i = 0; i < 100 && window->contentView()->passwordSheet() == nullptr; ++i) {
        QTest::qWait(50);
    }
    return window->contentView()->passwordSheet();
}

// Opens the window's menu with this title under the menu bar and saves the window with it.
bool saveWithMenu(DocumentWindow* window, const QString& title, const QString& path) {
    for (QAction* entry : window->menuBar()->actions()) {
        // Titles are compared with their mnemonic sign and in the language installed, so callers
        // pass "&File", not "File".
        if (entry->menu() == nullptr || entry->text() != title) {
            continue;
        }
        // Opens the menu without blocking, unlike exec(), so the code below can take the picture
        // while it is up.
        window->menuBar()->setActiveAction(entry);
        QTest::qWait(300);
        // An open menu is a window of its own, so its geometry is in screen coordinates, as the
        // frame's is, and the two can be united.
        const bool ok = save(window, path, entry->menu()->geometry());
        entry->menu()->close();
        return ok;
    }
    std::fprintf(stderr, "no menu %s\n", qPrintable(title));
    return false;
}

// The sheets and messages people read most, in the string table's language: Change Password,
// a refused password, the typing notice of refused characters, and a new password's strength.
bool takeSheets(const QDir& out, const QString& suffix, DocumentPrompts& prompts) {
    bool ok = true;
    auto* window = new DocumentWindow(lockedSample(), QStringLiteral("/home/me/Notes.vnote"),
                                      QString(), prompts);
    window->show();
    PasswordViewDocument* sheet = sheetOf(window);
    // The refusal is photographed first, while the document is still locked; the right password
    // then follows in the same sheet.
    sheet->enterField()->setText(QStringLiteral("not the one"));
    sheet->submit();
    // Checking a password runs in the background, hence the long limit. &= always evaluates its
    // right side, so after a failure the remaining pictures are still taken and the failure is
    // still reported at the end.
    ok &= QTest::qWaitFor([&] { return !sheet->isBusy(); }, 60000);
    ok &= save(window, out.filePath(QStringLiteral("wrong-password%1.png").arg(suffix)));
    sheet->enterField()->setText(QStringLiteral("sample"));
    sheet->submit();
    // The sheet going away is the sign that the password was accepted; changePassword() needs the
    // unlocked document.
    ok &= QTest::qWaitFor([&] { return window->contentView()->passwordSheet() == nullptr; }, 60000);
    window->changePassword();
    // Fetched again, because the earlier pointer was to the unlock sheet, which is gone by now.
    sheet = sheetOf(window);
    QTest::keyClicks(sheet->enterField(), QStringLiteral("a longer passphrase"));
    ok &= save(window, out.filePath(QStringLiteral("change-password%1.png").arg(suffix)));
    sheet->cancelButton()->click();
    // Gives the cancelled sheet time to disappear, so that it is not in the next picture.
    QTest::qWait(200);
    // What a typing action says when the layout lacks some of the characters.
    window->statusBar()->showMessage(
        localized(keys::cannotTypeCharacters).arg(QStringLiteral("ü ß 日 本 🙂")));
    ok &= save(window, out.filePath(QStringLiteral("typing-refused%1.png").arg(suffix)));
    // Clears the edited mark, so that closing has no changes to ask about.
    window->setWindowModified(false);
    window->close();

    // A new document's sheet, saying how long a weak and a strong password would hold.
    const struct {
        const char* password;
        const char* name;
    } strengths[] = {{"sunshine1", "weak-password"},
                     {"larch harbour velvet 42 tangerine", "strong-password"}};
    for (const auto& strength : strengths) {
        auto* fresh =
            new DocumentWindow(VeilnoteDocument{}, QString(), localized(keys::untitled), prompts);
        fresh->show();
        PasswordViewDocument* newSheet = sheetOf(fresh);
        QTest::keyClicks(newSheet->enterField(), QString::fromUtf8(strength.password));
        // The file name is the entry's name plus the suffix: weak-password.png in English,
        // weak-password-de.png in German.
        ok &= save(fresh, out.filePath(QStringLiteral("%1%2.png").arg(strength.name, suffix)));
        fresh->close();
    }
    return ok;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const bool german = argc == 3 && qstrcmp(argv[2], "de") == 0;
    // A third argument other than "de" also ends up here, since `german` is then false and argc is
    // 3. The exit codes are 2 for wrong usage, 1 if a step failed and 0 if all went well.
    if (argc != 2 && !german) {
        std::fprintf(stderr, "usage: screenshots OUTPUT_FOLDER [de]\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // Must come before the first window, whose texts are looked up in this table.
    installStringTable(app, QLocale(german ? QLocale::German : QLocale::English));
    // Set before VeilnoteApp is made, so that paths looked up from then on are the test ones.
    QStandardPaths::setTestModeEnabled(true); // the settings of no real user
    // Declared before the application object and the windows that are handed a reference to it, so
    // it outlives `veilnote`.
    NoPrompts prompts;
    VeilnoteApp veilnote(prompts);
    if (german) {
        // The German run ends here; the menu pictures below look for English titles.
        return takeSheets(out, QStringLiteral("-de"), prompts) ? 0 : 1;
    }
    bool ok = takeSheets(out, QString(), prompts);

    DocumentWindow* fresh = veilnote.newDocument();
    PasswordViewDocument* sheet = sheetOf(fresh);
    QTest::keyClicks(sheet->enterField(), QStringLiteral("secret"));
    ok &= save(fresh, out.filePath(QStringLiteral("new-document.png")));
    fresh->close();

    DocumentWindow* unlocked = new DocumentWindow(
        lockedSample(), QStringLiteral("/home/me/Notes.vnote"), QString(), prompts);
    unlocked->show();
    sheet = sheetOf(unlocked);
    sheet->enterField()->setText(QStringLiteral("sample"));
    sheet->submit();
    ok &= QTest::qWaitFor([&] { return unlocked->contentView()->passwordSheet() == nullptr; });
    QTest::qWait(300);
    // Starting from the top, this goes to the second line and selects it to its end, so the
    // picture shows "Locker code: 7134" highlighted.
    unlocked->contentView()->textArea()->moveCursor(QTextCursor::Down);
    unlocked->contentView()->textArea()->moveCursor(QTextCursor::EndOfLine,
                                                    QTextCursor::KeepAnchor);
    ok &= save(unlocked, out.filePath(QStringLiteral("unlocked-document.png")));
    ok &= saveWithMenu(unlocked, QStringLiteral("&File"),
                       out.filePath(QStringLiteral("file-menu.png")));
    // The Edit menu is taken with the replace bar open and a match found; "notary" occurs once in
    // the sample. The bar is hidden again before the View menu's turn.
    unlocked->findBar()->showReplace();
    unlocked->findBar()->findField()->setText(QStringLiteral("notary"));
    unlocked->findBar()->findNext();
    ok &= saveWithMenu(unlocked, QStringLiteral("&Edit"),
                       out.filePath(QStringLiteral("edit-menu.png")));
    unlocked->findBar()->hide();
    ok &= saveWithMenu(unlocked, QStringLiteral("&View"),
                       out.filePath(QStringLiteral("view-menu.png")));
    // Uses the window that was just unlocked, so this shows a document locked again during use,
    // not one freshly opened.
    unlocked->lock();
    ok &= save(unlocked, out.filePath(QStringLiteral("locked-document.png")));
    unlocked->setWindowModified(false);
    unlocked->close();

    // A new window, because this picture needs a document whose password was never given: its
    // sheet is cancelled straight away.
    DocumentWindow* abandoned = new DocumentWindow(
        lockedSample(), QStringLiteral("/home/me/Notes.vnote"), QString(), prompts);
    abandoned->show();
    sheet = sheetOf(abandoned);
    sheet->cancelButton()->click();
    ok &= save(abandoned, out.filePath(QStringLiteral("abandoned-document.png")));
    abandoned->close();
    return ok ? 0 : 1;
}
