// Under LANG=de_DE.UTF-8 (set by the test's environment), the string table is German: the menus,
// the password sheet and the typing back ends' messages, with every key translated.
#include "application/veilnote_app.h"
#include "common/editor_settings.h"
#include "common/window_texts.h"
#include "document_window/document_window.h"
#include "document_window/find_bar.h"
#include "password/password_view_document.h"
#include "quick_strong_container.h"
#include "scripted_prompts.h"
#include "veilnote/resources/string_table.h"
#include "veilnote/typing/typing_text.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace veilnote;

class GermanInterfaceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QCOMPARE(QLocale().language(), QLocale::German);
        QVERIFY(installStringTable(*qApp));
    }

    void theStringTableSpeaksGerman() {
        QCOMPARE(localized(keys::set), QStringLiteral("Passwort festlegen"));
        QCOMPARE(typing::typingText("typing needs an X11 display"),
                 QStringLiteral("Das Tippen in andere Programme braucht eine X11-Anzeige."));
        // Qt's own words follow: the shortcuts in the menus.
        QCOMPARE(QKeySequence(Qt::CTRL | Qt::Key_N).toString(QKeySequence::NativeText),
                 QStringLiteral("Strg+N"));
    }

    void theMenusAreGerman() {
        test::ScriptedPrompts prompts;
        QTemporaryDir dir;
        VeilnoteApp app(prompts,
                        std::make_unique<EditorSettings>(std::make_unique<QSettings>(
                            dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat)));
        DocumentWindow* window = app.newDocument();
        QStringList menus;
        for (QAction* action : window->menuBar()->actions()) {
            menus << action->text();
        }
        QCOMPARE(menus.mid(0, 2),
                 (QStringList{QStringLiteral("&Datei"), QStringLiteral("&Bearbeiten")}));
        QVERIFY(window->windowTitle().startsWith(QStringLiteral("Unbenannt")));
        prompts.closeAnswer = DocumentPrompts::CloseAnswer::discard;
        app.closeAll();
    }

    // The longest labels, at any scale (the test runs at 1× and 2×): the find and replace bar
    // fits the window it opens in, every button whole, the fields room for a few words.
    void theFindBarFitsTheWindow() {
        test::ScriptedPrompts prompts;
        VeilnoteApp app(prompts);
        DocumentWindow* window = app.newDocument();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const int widthBefore = window->width();
        window->findBar()->showReplace();
        QTRY_VERIFY(window->findBar()->isVisible());
        QApplication::processEvents();
        QCOMPARE(window->width(), widthBefore);
        QVERIFY(window->frameGeometry().width() <= window->screen()->availableGeometry().width());
        const QRect bar = window->findBar()->rect();
        for (QWidget* child : window->findBar()->findChildren<QWidget*>()) {
            if (!child->isVisibleTo(window->findBar()) || child->parentWidget()->isHidden()) {
                continue;
            }
            const QRect inBar(child->mapTo(window->findBar(), QPoint(0, 0)), child->size());
            QVERIFY2(bar.contains(inBar),
                     qPrintable(child->objectName() + child->metaObject()->className()));
            if (auto* button = qobject_cast<QAbstractButton*>(child)) {
                QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
            }
        }
        QVERIFY(window->findBar()->findField()->width() >=
                window->findBar()->findField()->fontMetrics().averageCharWidth() * 14);
        QVERIFY(window->findBar()->replaceField()->isVisible());
        prompts.closeAnswer = DocumentPrompts::CloseAnswer::discard;
        app.closeAll();
    }

    // Every password sheet, in German, with its longest texts, fits a 1280×800 screen at 2× (the
    // test runs at 1× and 2×): 640×400 of the toolkit's pixels, its title bar left aside.
    void thePasswordSheetsFitASmallScreen() {
        using Purpose = PasswordViewDocument::Purpose;
        // A format 6 document damaged past its header: its message is the longest a sheet shows.
        const QByteArray damaged =
            test::withByteFlipped(test::quickStrongContainer("pw", 3),
                                  test::strongHeaderBytes + test::strongStoredChunkBytes + 100);
        const struct {
            const char* name;
            VeilnoteDocument document;
            bool isNew;
            Purpose purpose;
        } sheets[] = {
            {"unlock", VeilnoteDocument::fromFileContents(damaged), false, Purpose::open},
            {"new", VeilnoteDocument{}, true, Purpose::open},
            {"change", VeilnoteDocument{}, true, Purpose::changePassword},
        };
        for (const auto& each : sheets) {
            VeilnoteDocument document = each.document;
            bool unlocked = false;
            PasswordViewDocument sheet(
                Binding<VeilnoteDocument>([&] { return document; },
                                          [&](VeilnoteDocument d) { document = std::move(d); }),
                Binding<bool>([&] { return unlocked; }, [&](bool v) { unlocked = v; }), each.isNew,
                nullptr, {}, each.purpose);
            sheet.setDocumentName(QStringLiteral("Besprechungsnotizen.vnote"));
            sheet.show();
            QVERIFY(QTest::qWaitForWindowExposed(&sheet));
            // The longest message wraps within the sheet, and every wrapped text (the message,
            // the notes) gets the height of all its lines: none is cut.
            if (!each.isNew) {
                sheet.enterField()->setText(QStringLiteral("pw"));
                sheet.submit();
                QTRY_VERIFY(!sheet.isBusy());
                QVERIFY(sheet.messageLine()->text().startsWith(
                    QStringLiteral("Das Passwort ist richtig")));
            }
            const auto wrappedWhole = [&sheet] {
                for (QLabel* label : sheet.findChildren<QLabel*>()) {
                    if (label->wordWrap() && label->isVisible() &&
                        label->height() < label->heightForWidth(label->width())) {
                        return false;
                    }
                }
                return true;
            };
            QTRY_VERIFY(wrappedWhole());
            const QSize size = sheet.sizeHint().expandedTo(sheet.size());
            QVERIFY2(size.width() <= 640 && size.height() <= 400 - 40,
                     qPrintable(QStringLiteral("%1: %2×%3")
                                    .arg(QLatin1String(each.name))
                                    .arg(size.width())
                                    .arg(size.height())));
            QVERIFY(sheet.enterField()->width() >=
                    24 * sheet.enterField()->fontMetrics().averageCharWidth());
        }
    }
};

QTEST_MAIN(GermanInterfaceTest)
#include "german_interface_test.moc"
