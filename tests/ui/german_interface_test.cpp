// Under LANG=de_DE.UTF-8 (set by the test's environment), the string table is German: the menus,
// the password sheet and the typing back ends' messages, with every key translated.
#include "scripted_prompts.h"
#include "veilnote/document/strings.h"
#include "veilnote/resources/string_table.h"
#include "veilnote/typing/typing_text.h"
#include "veilnote/ui/document_window.h"
#include "veilnote/ui/editor_settings.h"
#include "veilnote/ui/veilnote_app.h"

#include <QKeySequence>
#include <QMenuBar>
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

    void everyKeyIsTranslated() {
        for (const char* key : keys::all) {
            QVERIFY2(localized(key) != QString::fromUtf8(key), key);
        }
        QCOMPARE(localized(keys::set), QStringLiteral("Passwort festlegen"));
        QCOMPARE(typing::typingText("typing needs an X11 display", "English"),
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
};

QTEST_MAIN(GermanInterfaceTest)
#include "german_interface_test.moc"
