// Typing into other applications on the real desktops that type through the RemoteDesktop
// portal: KDE Plasma (with_kde.sh: KWin, xdg-desktop-portal-kde, layouts German and US) and
// GNOME (with_gnome.sh: Mutter, xdg-desktop-portal-gnome, US). Veilnote is the real thing: a
// document window of the application, its Type menu's shortcuts pressed through the compositor
// as from the user's keyboard, its typing service on the session's desktop. What is typed is read
// back from another application, a text area in a process of its own. Before it, the typing
// conformance set runs against the same session desktop.
#include "../../ui/scripted_prompts.h"
#include "../conformance.h"
#include "../patient_clock.h"
#include "application/typing_service.h"
#include "application/veilnote_app.h"
#include "document_window/content_view.h"
#include "document_window/document_window.h"
#include "key_presser.h"
#include "password/password_view_document.h"
#include "veilnote/typing/session_desktop.h"
#include "veilnote/typing/wayland_desktop.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace veilnote;
using typing::test::KeyPresser;

namespace {

constexpr const char* ownIdentifier = "org.veilnote.Veilnote";

// Generous bounds for a busy machine: each wait ends as soon as what it waits for has happened.
constexpr int arrivalTimeoutMs = 30000;

// Shift levels, punctuation, a tab and a line break: all on a German and on a US layout. (Not `
// or ^, which a German layout has only as dead keys.)
const QString plainText = QStringLiteral("Hello, World!\tuser: a1@{}|~#$%&*()_+=;:'\",.<>/?\nend");

QString contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Another application to type into: a text area that writes what it holds to a file.
struct Target {
    std::unique_ptr<QProcess> process;
    QString file;

    QString received() const { return contentsOf(file); }
    // What came in after `before` (all of it, marked, if `before` is no longer its start).
    QString since(const QString& before) const {
        const QString now = received();
        return now.startsWith(before) ? now.mid(before.size())
                                      : QStringLiteral("<changed before>") + now;
    }
};

bool isKde() {
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP") == QLatin1String("KDE");
}

bool waitForThePortal(const QDBusConnection& bus) {
    return QTest::qWaitFor(
        [&] {
            return bus.interface()->isServiceRegistered(
                QStringLiteral("org.freedesktop.portal.Desktop"));
        },
        arrivalTimeoutMs);
}

// The Wayland desktop once it is up: KWin offers its window list once its workspace is up, a
// little after its socket.
std::unique_ptr<typing::Desktop> openWhenUp(const QDBusConnection& bus, typing::Clock& clock) {
    std::unique_ptr<typing::Desktop> desktop;
    if (!waitForThePortal(bus)) {
        return desktop;
    }
    const bool up = QTest::qWaitFor(
        [&] {
            desktop = typing::openWaylandDesktop(bus, clock);
            return !isKde() || desktop->listsApplications();
        },
        arrivalTimeoutMs);
    if (!up) {
        desktop.reset();
    }
    return desktop;
}

// GNOME lists no windows: the target says itself when it has the keyboard, Veilnote comes back
// with a new window (no application may activate another), and the application before it is
// "another application".
typing::test::DesktopUnderTest gnome() {
    using typing::test::TargetProcess;
    typing::test::DesktopUnderTest desktop;
    desktop.patience = {100, 5};
    desktop.start = [](TargetProcess& target,
                       const QString& appId) -> std::optional<typing::RunningApplication> {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("LSAN_OPTIONS")); // killed, so it never checks for leaks
        target.launch({appId}, QStringLiteral(VEILNOTE_TYPING_TARGET), {}, env);
        if (!QTest::qWaitFor([&] { return target.hasKeyboard(); }, arrivalTimeoutMs)) {
            return std::nullopt;
        }
        return typing::RunningApplication{0, 0, appId};
    };
    desktop.bringForward = [](TargetProcess& target, QWidget& own) {
        own.hide();
        own.show();
        return QTest::qWaitFor([&] { return own.isActiveWindow() && !target.hasKeyboard(); },
                               arrivalTimeoutMs);
    };
    desktop.gone = typing::RunningApplication{999999, 999999, QStringLiteral("gone")};
    // In its key: the test installs no string table.
    desktop.previousIdentifier = QStringLiteral("another application");
    return desktop;
}

} // namespace

class DesktopTypingTest : public QObject {
    Q_OBJECT

public:
    explicit DesktopTypingTest(KeyPresser& keyboard) : keyboard_(&keyboard) {}

private:
    bool kde_ = false;
    QTemporaryDir dir_;
    KeyPresser* keyboard_;
    // The test's own look at the windows (KDE's window list), to play the user switching.
    std::unique_ptr<typing::Desktop> windows_;
    test::ScriptedPrompts prompts_;
    typing::test::PatientClock clock_;
    std::unique_ptr<TypingService> typing_;
    std::unique_ptr<VeilnoteApp> app_;
    DocumentWindow* window_ = nullptr;
    Target target_;
    Target browser_;

    Target start(const QString& appId) {
        Target target;
        target.file = dir_.filePath(appId + QStringLiteral(".txt"));
        target.process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("LSAN_OPTIONS")); // killed, so it never checks for leaks
        target.process->setProcessEnvironment(env);
        target.process->start(QStringLiteral(VEILNOTE_TYPING_TARGET), {target.file, appId});
        return target;
    }

    bool ownWindowActive() const {
        return window_ != nullptr && QApplication::activeWindow() == window_;
    }

    std::optional<typing::RunningApplication> listed(const QString& identifier) {
        for (const typing::RunningApplication& app : windows_->runningApplications()) {
            if (app.identifier == identifier) {
                return app;
            }
        }
        return std::nullopt;
    }

    // The user clicks into the application, and it has the keyboard (KDE: by its window list).
    bool switchTo(const QString& identifier) {
        return QTest::qWaitFor(
            [&] {
                const auto active = windows_->frontmostApplication();
                if (active && active->identifier == identifier) {
                    return true;
                }
                if (const auto app = listed(identifier)) {
                    windows_->activate(*app);
                }
                QTest::qWait(50);
                return false;
            },
            arrivalTimeoutMs);
    }

    // A new document window of Veilnote, unlocked, with the keyboard. Where the desktop lets no
    // application activate another (GNOME), a new window is how Veilnote comes back.
    bool openWindow() {
        if (window_ != nullptr) {
            window_->close();
        }
        window_ = app_->newDocument();
        // What the window says, as it says it: a message may be gone by the time a check fails.
        QObject::connect(window_->statusBar(), &QStatusBar::messageChanged, window_,
                         [](const QString& message) {
                             if (!message.isEmpty()) {
                                 qInfo("status bar: %s", qPrintable(message));
                             }
                         });
        // The sheet opens once the window is on the screen.
        PasswordViewDocument* sheet = nullptr;
        if (!QTest::qWaitFor(
                [&] {
                    sheet = window_->contentView()->passwordSheet();
                    return sheet != nullptr && sheet->isVisible();
                },
                arrivalTimeoutMs)) {
            return false;
        }
        sheet->enterField()->setText(QStringLiteral("pw"));
        sheet->confirmField()->setText(QStringLiteral("pw"));
        sheet->submit();
        if (!QTest::qWaitFor([&] { return window_->contentView()->passwordSheet() == nullptr; })) {
            return false;
        }
        return QTest::qWaitFor([&] { return ownWindowActive(); }, arrivalTimeoutMs);
    }

    // The document holds three lines; the middle one, `line`, is selected.
    void selectLine(const QString& line) {
        QPlainTextEdit* area = window_->contentView()->textArea();
        const QString first = QStringLiteral("first line\n");
        area->setPlainText(first + line + QStringLiteral("\nlast line"));
        // Positions count a line break as one, as the text does.
        QTextCursor cursor(area->document());
        cursor.setPosition(static_cast<int>(first.size()));
        cursor.setPosition(static_cast<int>(first.size() + line.size()), QTextCursor::KeepAnchor);
        area->setTextCursor(cursor);
    }

    QString documentText() const { return window_->contentView()->plain(); }

    // Ctrl+Shift+digit as the user presses it, the modifiers let go of `holdMs` after the digit.
    bool pressShortcut(std::uint32_t digit, int holdMs) {
        using namespace typing::test;
        const bool pressed = keyboard_->key(keyLeftCtrl, true) &&
                             keyboard_->key(keyLeftShift, true) && keyboard_->key(digit, true) &&
                             keyboard_->key(digit, false);
        if (holdMs > 0) {
            QTest::qWait(holdMs);
        }
        return keyboard_->key(keyLeftShift, false) && keyboard_->key(keyLeftCtrl, false) && pressed;
    }

    QString status() const { return window_->statusBar()->currentMessage(); }

    // Veilnote has the keyboard, and came from the target: where it steps aside to.
    bool backFromTheTarget() {
        if (kde_) {
            return switchTo(QStringLiteral("typing_target")) &&
                   switchTo(QLatin1String(ownIdentifier)) &&
                   QTest::qWaitFor([&] { return ownWindowActive(); }, arrivalTimeoutMs);
        }
        return openWindow();
    }

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("VeilnoteTests"));
        QCoreApplication::setApplicationName(QStringLiteral("desktop_typing_test"));
        QGuiApplication::setDesktopFileName(QLatin1String(ownIdentifier));
        kde_ = isKde();
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY2(waitForThePortal(bus), "the portal did not come up");
        if (kde_) {
            windows_ = openWhenUp(bus, clock_);
            QVERIFY(windows_ != nullptr);
        }

        typing_ = std::make_unique<TypingService>(typing::openSessionDesktop(bus, clock_), clock_);
        // Windows the test is done with close without asking.
        prompts_.closeAnswer = DocumentPrompts::CloseAnswer::discard;
        app_ = std::make_unique<VeilnoteApp>(prompts_);
        app_->setWindowSetup([this](DocumentWindow& window) { typing_->attach(window); });

        // The user works in Veilnote, then in the other application, and comes back.
        QVERIFY(openWindow());
        target_ = start(QStringLiteral("typing_target"));
        QVERIFY(QTest::qWaitFor([&] { return !ownWindowActive(); }, arrivalTimeoutMs));
        QVERIFY(backFromTheTarget());
    }

    void cleanupTestCase() {
        for (Target* target : {&target_, &browser_}) {
            if (target->process) {
                target->process->kill();
                target->process->waitForFinished();
            }
        }
        app_->closeAll();
        app_.reset();
        typing_.reset();
    }

    // Text of the layout, with the shortcut's modifiers let go of at once and still held for a
    // while: it arrives exactly, every time, and nothing lands in Veilnote.
    void plainTextArrivesExactly_data() {
        QTest::addColumn<int>("holdMs");
        QTest::newRow("modifiers let go of at once") << 0;
        QTest::newRow("modifiers held 800 ms") << 800;
    }
    void plainTextArrivesExactly() {
        QFETCH(int, holdMs);
        for (int run = 0; run < 10; ++run) {
            QElapsedTimer clock;
            clock.start();
            QVERIFY(backFromTheTarget());
            const qint64 back = clock.elapsed();
            const QString before = target_.received();
            selectLine(plainText);
            const QString document = documentText();
            QVERIFY(pressShortcut(typing::test::key1, holdMs));
            QTRY_COMPARE_WITH_TIMEOUT(target_.since(before), plainText, arrivalTimeoutMs);
            QCOMPARE(documentText(), document);
            qInfo("run %d: back in Veilnote after %lld ms, typed after %lld ms more", run, back,
                  clock.elapsed() - back);
            if (run == 0 && holdMs == 0) {
                // Debian 12's portals keep no approval past the run, and Veilnote says so (in
                // its key: the test installs no string table).
                QVERIFY2(status().contains(QStringLiteral("typing allowed until quit")),
                         qPrintable(status()));
            }
        }
    }

    // A text with characters the desktop cannot type on the active layout: nothing of it goes
    // out, nothing is activated, and the window says which characters and why.
    void aTextOutsideTheLayoutTypesNothing() {
        QVERIFY(backFromTheTarget());
        const QString before = target_.received();
        selectLine(QStringLiteral("Grüße 日本 🙂"));
        QVERIFY(pressShortcut(typing::test::key1, 0));
        const QString untypable =
            kde_ ? QStringLiteral("日 本 🙂") : QStringLiteral("ü ß 日 本 🙂");
        QTRY_VERIFY_WITH_TIMEOUT(status().contains(untypable), arrivalTimeoutMs);
        QVERIFY(ownWindowActive());
        QCOMPARE(target_.received(), before);
    }

    // KDE's portal looks keys up in the first layout (German here) whatever the active one: with
    // US active, y and z would come out swapped, so nothing is typed. With German active, its
    // umlauts and its AltGr characters arrive, but not those on Shift+AltGr.
    void kdeTypesOnlyWhatTheActiveLayoutReadsBack() {
        if (!kde_) {
            QSKIP("KDE only");
        }
        auto setLayout = [](uint index) {
            QDBusMessage call = QDBusMessage::createMethodCall(
                QStringLiteral("org.kde.keyboard"), QStringLiteral("/Layouts"),
                QStringLiteral("org.kde.KeyboardLayouts"), QStringLiteral("setLayout"));
            call << index;
            return QDBusConnection::sessionBus().call(call).type() != QDBusMessage::ErrorMessage;
        };
        QVERIFY(backFromTheTarget());
        QVERIFY(setLayout(1)); // US
        QString before = target_.received();
        selectLine(QStringLiteral("yz"));
        QVERIFY(pressShortcut(typing::test::key1, 0));
        QTRY_VERIFY_WITH_TIMEOUT(status().contains(QStringLiteral("y z")), arrivalTimeoutMs);
        QVERIFY(ownWindowActive());
        QCOMPARE(target_.received(), before);

        QVERIFY(setLayout(0)); // German
        // Ł sits on Shift+AltGr, which KDE's portal does not press: it would come out as l.
        selectLine(QStringLiteral("Łukasz"));
        QVERIFY(pressShortcut(typing::test::key1, 0));
        QTRY_VERIFY_WITH_TIMEOUT(status().contains(QStringLiteral("Ł")), arrivalTimeoutMs);
        QCOMPARE(target_.received(), before);
        const QString german = QStringLiteral("Grüße, Äpfel: 5 € @ {}|~ yz");
        selectLine(german);
        QVERIFY(pressShortcut(typing::test::key1, 0));
        QTRY_COMPARE_WITH_TIMEOUT(target_.since(before), german, arrivalTimeoutMs);
    }

    // A locked Caps Lock is set aside for the text. (That it is locked again after the text is
    // the fake portal's to check: keys of the test's own and the portal's reach the compositor
    // by separate roads, in no order the test could wait for.)
    void capsLockDoesNotTurnTheCase() {
        QVERIFY(backFromTheTarget());
        QVERIFY(keyboard_->key(typing::test::keyCapsLock, true) &&
                keyboard_->key(typing::test::keyCapsLock, false));
        const QString before = target_.received();
        selectLine(QStringLiteral("Hello World"));
        QVERIFY(pressShortcut(typing::test::key1, 0));
        QTRY_COMPARE_WITH_TIMEOUT(target_.since(before), QStringLiteral("Hello World"),
                                  arrivalTimeoutMs);
    }

    // Type plus Tab into the browser: its text and the Tab arrive, the keyboard stays there, and
    // no key of it ever lands in Veilnote's document, whose selected line a late key would
    // replace. GNOME lists no windows: the browser cannot be picked, and nothing moves.
    void typePlusTabNeverLandsInVeilnote() {
        if (!kde_) {
            QVERIFY(backFromTheTarget());
            const QString before = target_.received();
            selectLine(QStringLiteral("alice"));
            QVERIFY(pressShortcut(typing::test::key2, 0));
            QTRY_VERIFY_WITH_TIMEOUT(!status().isEmpty(), arrivalTimeoutMs);
            QVERIFY(ownWindowActive());
            QCOMPARE(target_.received(), before);
            return;
        }
        if (!browser_.process) {
            browser_ = start(QStringLiteral("firefox"));
            QVERIFY(switchTo(QStringLiteral("firefox")));
        }
        for (int run = 0; run < 7; ++run) {
            QVERIFY(switchTo(QLatin1String(ownIdentifier)));
            QVERIFY(QTest::qWaitFor([&] { return ownWindowActive(); }, arrivalTimeoutMs));
            const QString before = browser_.received();
            const QString text = QStringLiteral("user%1@example.org").arg(run);
            selectLine(text);
            const QString document = documentText();
            QVERIFY(pressShortcut(typing::test::key2, 0));
            QTRY_COMPARE_WITH_TIMEOUT(browser_.since(before), text + QLatin1Char('\t'),
                                      arrivalTimeoutMs);
            QVERIFY2(!ownWindowActive(), "the keyboard stays with the browser");
            // The user comes back: the document is as it was.
            QVERIFY(switchTo(QLatin1String(ownIdentifier)));
            QVERIFY(QTest::qWaitFor([&] { return ownWindowActive(); }, arrivalTimeoutMs));
            QCOMPARE(documentText(), document);
            QCOMPARE(browser_.since(before), text + QLatin1Char('\t'));
        }
    }
};

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QLatin1String(ownIdentifier));
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!waitForThePortal(bus)) {
        qCritical("the portal did not come up");
        return 1;
    }
    // The user's keyboard, there before any application as on a real desktop: a headless
    // compositor's seat has none (and no layout to tell) until a device has pressed a key.
    const std::unique_ptr<KeyPresser> keyboard =
        isKde() ? typing::test::kwinKeyPresser() : typing::test::mutterKeyPresser(bus);
    if (keyboard == nullptr) {
        qCritical("the compositor lets the test press no keys");
        return 1;
    }
    // One desktop for the conformance set, kept for the whole program as Veilnote keeps its own.
    typing::test::PatientClock clock;
    const std::unique_ptr<typing::Desktop> desktop = openWhenUp(bus, clock);
    if (desktop == nullptr) {
        qCritical("the desktop did not come up");
        return 1;
    }
    typing::test::TypingConformance conformance(
        *desktop,
        isKde() ? typing::test::listingWaylandDesktop(QLatin1String(ownIdentifier)) : gnome());
    DesktopTypingTest editor(*keyboard);
    const int failedConformance = QTest::qExec(&conformance, argc, argv);
    const int failedEditor = QTest::qExec(&editor, argc, argv);
    return failedConformance + failedEditor == 0 ? 0 : 1;
}
#include "desktop_typing_test.moc"
