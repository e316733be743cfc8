// Typing into real X11 clients on a private Xvfb display with openbox (see with_display.sh).
#include "../conformance.h"
#include "veilnote/typing/x11_desktop.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstddef>
#include <vector>

using namespace veilnote::typing;

namespace {

// The server's keyboard map: each keycode's keysyms, `perKeycode` of them.
struct KeyboardMap {
    std::vector<KeySym> keysyms;
    int perKeycode = 0;
};

KeyboardMap keyboardMap() {
    Display* display = XOpenDisplay(nullptr);
    int min = 0;
    int max = 0;
    XDisplayKeycodes(display, &min, &max);
    KeyboardMap map;
    KeySym* syms =
        XGetKeyboardMapping(display, static_cast<KeyCode>(min), max - min + 1, &map.perKeycode);
    map.keysyms.assign(syms, syms + static_cast<std::ptrdiff_t>(max - min + 1) * map.perKeycode);
    XFree(syms);
    XCloseDisplay(display);
    return map;
}

// Keycodes that carry no symbol: what typing binds the characters outside the layout to.
int spareKeycodes() {
    const KeyboardMap map = keyboardMap();
    int spare = 0;
    for (auto code = map.keysyms.begin(); code != map.keysyms.end(); code += map.perKeycode) {
        spare += std::all_of(code, code + map.perKeycode, [](KeySym k) { return k == NoSymbol; })
                     ? 1
                     : 0;
    }
    return spare;
}

} // namespace

namespace {

test::DesktopUnderTest x11(Desktop& x11Desktop) {
    test::DesktopUnderTest desktop;
    // Every 2.5 s, an activation: openbox on a busy machine may keep a new window back.
    desktop.patience = {500, 5};
    desktop.start = [](test::TargetProcess& target, const QString& appId) {
        return target.start(appId);
    };
    desktop.adopt = [](Desktop& d, QWidget& own) {
        d.setOwnWindow(own.winId());
    };
    // In front as the window manager and the server see it: Qt still counts a window active for
    // a while after it lost the focus, and a window manager on a busy machine may act on the
    // request only after the test has gone on to bring the target back, which would then find
    // the stand-in taking the keyboard from under it.
    desktop.bringForward = [&x11Desktop](test::TargetProcess&, QWidget& own) {
        own.activateWindow();
        return QTest::qWaitFor(
            [&] {
                const auto front = x11Desktop.frontmostApplication();
                return front && front->window == own.winId() && x11Desktop.holdsInputFocus(*front);
            },
            60000);
    };
    desktop.gone = RunningApplication{999999, 0x3fffff, QStringLiteral("gone")};
    return desktop;
}

} // namespace

// What only X11 is tested for: the keyboard map put back, a terminal, locked and held modifiers.
class X11TypingTest : public QObject {
    Q_OBJECT

public:
    explicit X11TypingTest(Desktop& desktop) : desktop_(&desktop) {}

private:
    Desktop* desktop_;
    std::unique_ptr<test::TargetProcess> target_;

    std::optional<RunningApplication> startTarget() {
        return target_->start(QStringLiteral("typing_target"));
    }
    QString received() const { return target_->received(); }

private slots:
    void initTestCase() {
        QVERIFY2(desktop_->isTrusted(), qPrintable(desktop_->whyUntrusted()));
        target_ = std::make_unique<test::TargetProcess>(*desktop_, x11(*desktop_).patience);
    }

    void cleanup() { target_->stop(); }

    // Keysyms the layout lacks borrow spare keycodes, which are cleared again afterwards.
    void theKeyboardMapIsRestored() {
        const std::vector<KeySym> mapBefore = keyboardMap().keysyms;
        QVERIFY(startTarget().has_value());
        const QString text = samples::mixedText();
        desktop_->typeText(unicodeScalars(text), std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(received(), text, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(keyboardMap().keysyms == mapBefore, 60000);
    }

    void mixedTextArrivesExactlyInXterm() {
        if (QStandardPaths::findExecutable(QStringLiteral("xterm")).isEmpty()) {
            QSKIP("xterm is not installed");
        }
        // cat writes what the terminal's line discipline hands it: each line as it ends.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        QVERIFY(target_
                    ->start(QStringLiteral("XTerm"), {}, QStringLiteral("xterm"),
                            {QStringLiteral("-u8"), QStringLiteral("-e"), QStringLiteral("sh"),
                             QStringLiteral("-c"),
                             QStringLiteral("touch \"$0.ready\"; exec cat > \"$0\"")},
                            env)
                    .has_value());
        // The terminal's line discipline keeps what is typed once the shell inside runs.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(target_->outputPath() + QStringLiteral(".ready")),
                                 60000);
        const QString text = samples::mixedText() + QLatin1Char('\n');
        desktop_->typeText(unicodeScalars(text), std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(received(), text, 60000);
    }

    // A key typed twice running must not pass for the server's key repeat, which the target, as
    // many programs do, leaves out: doubled letters, on keys of their own, typed with Shift or
    // bound for the purpose.
    void aKeyTypedTwiceIsNotTakenForARepeat() {
        QVERIFY(startTarget().has_value());
        const QString text = samples::repeated(
            QString::fromUtf8("aa ss ll ee SS LL \u00df\u00df \u00c4\u00c4 "), 400);
        desktop_->typeText(unicodeScalars(text), std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(received(), text, 60000);
    }

    // A client far behind (it takes a while over each key, as on a loaded machine) looks keys
    // up long after they were sent. More characters outside the layout than there are spare
    // keycodes make them change meaning while it is still behind; each must still arrive as
    // the character it was typed for.
    void aClientFarBehindGetsEveryCharacter() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TYPING_TARGET_KEY_DELAY_MS"), QStringLiteral("100"));
        QVERIFY(target_
                    ->start(QStringLiteral("typing_target"), {},
                            QStringLiteral(VEILNOTE_TYPING_TARGET), {}, env)
                    .has_value());
        QString text;
        const int distinct = spareKeycodes() + 20;
        for (int i = 0; i < distinct; ++i) {
            text += QChar(0x4E00 + i);
            text += i % 10 == 9 ? QChar(u'\n') : QChar(u'a' + i % 26);
        }
        text += samples::mixedText().left(40);
        desktop_->typeText(unicodeScalars(text), std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(received(), text, 60000);
    }

    void capsLockAndAHeldShiftChangeNothing() {
        const auto app = startTarget();
        QVERIFY(app.has_value());
        Display* display = XOpenDisplay(nullptr);
        XkbLockModifiers(display, XkbUseCoreKbd, LockMask, LockMask);
        const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
        XTestFakeKeyEvent(display, shift, True, CurrentTime);
        XSync(display, False);

        desktop_->typeText(unicodeScalars(QStringLiteral("abc ABC \u00e4\u00c4")), std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(received(), QStringLiteral("abc ABC \u00e4\u00c4"), 60000);

        XkbStateRec state{};
        XkbGetState(display, XkbUseCoreKbd, &state);
        QVERIFY((state.locked_mods & LockMask) != 0); // put back as it was
        XTestFakeKeyEvent(display, shift, False, CurrentTime);
        XkbLockModifiers(display, XkbUseCoreKbd, LockMask, 0);
        XCloseDisplay(display);
    }
};

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const std::unique_ptr<Desktop> desktop = openX11Desktop();
    test::TypingConformance conformance(*desktop, x11(*desktop));
    X11TypingTest own(*desktop);
    const int failedConformance = QTest::qExec(&conformance, argc, argv);
    const int failedOwn = QTest::qExec(&own, argc, argv);
    return failedConformance + failedOwn == 0 ? 0 : 1;
}

#include "x11_typing_test.moc"
