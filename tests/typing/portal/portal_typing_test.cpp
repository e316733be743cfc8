// The RemoteDesktop portal's key sink against a fake portal on a private session bus (run under
// dbus-run-session), for what the real portals (see tests/typing/desktops) cannot be made to do:
// refuse, answer late, answer from another peer, end a session, speak interface version 2.
#include "fake_portal.h"
#include "keyboard_state.h"
#include "portal_keyboard.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <memory>
#include <optional>

using namespace veilnote::typing::wayland;
using veilnote::typing::test::FakePortal;

namespace {

constexpr const char* tokenSetting = "typing/remoteDesktopRestoreToken";

// A US keyboard whose Caps Lock the test locks.
class FixedKeyboard final : public KeyboardState {
public:
    FixedKeyboard() {
        const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
        keymap_ = xkb_keymap_new_from_names(context_, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    }
    ~FixedKeyboard() override {
        xkb_keymap_unref(keymap_);
        xkb_context_unref(context_);
    }
    FixedKeyboard(const FixedKeyboard&) = delete;
    FixedKeyboard& operator=(const FixedKeyboard&) = delete;

    xkb_keymap* keymap() const override { return keymap_; }
    xkb_layout_index_t activeLayout() const override { return 0; }
    bool modifiersHeld() const override { return false; }
    bool capsLocked() const override { return capsLock; }
    std::optional<veilnote::typing::KeyRepeat> keyRepeat() const override { return repeat; }

    bool capsLock = false;
    std::optional<veilnote::typing::KeyRepeat> repeat;

private:
    xkb_context* context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_keymap* keymap_ = nullptr;
};

std::vector<Keysym> keysymsOf(std::u32string_view text) {
    std::vector<Keysym> keysyms;
    for (const char32_t c : text) {
        keysyms.push_back(keysymFor(c));
    }
    return keysyms;
}

// What a keysym types, by xkbcommon's own table (Return and Tab as the line break and the tab).
QString characterOf(int keysym) {
    switch (keysym) {
    case XKB_KEY_Return:
        return QStringLiteral("\n");
    case XKB_KEY_Tab:
        return QStringLiteral("\t");
    case XKB_KEY_Caps_Lock:
        return QStringLiteral("<caps>");
    default: {
        const char32_t scalar = xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(keysym));
        return scalar == 0 ? QStringLiteral("<?>") : QString::fromUcs4(&scalar, 1);
    }
    }
}

} // namespace

class PortalTypingTest : public QObject {
    Q_OBJECT

    QDBusConnection portalBus_ =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake portal"));
    QDBusConnection clientBus_ =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("veilnote"));
    std::unique_ptr<FakePortal> portal_;
    FixedKeyboard keyboard_;
    std::unique_ptr<PortalKeyboard> keys_;
    QStringList notices_;

    void openKeys() {
        keys_ = std::make_unique<PortalKeyboard>(clientBus_, keyboard_, gnomeReach, nullptr);
        keys_->setNoticeHandler([this](const QString& notice) { notices_ << notice; });
    }

    // Everything sent on the bus so far has been handled on every side: a blocking call to the
    // bus from each connection comes back after all that reached that connection before it,
    // and the events it queued are then delivered.
    void settle() {
        for (int round = 0; round < 2; ++round) {
            for (const QString& name : {QStringLiteral("intruder"), QStringLiteral("veilnote"),
                                        QStringLiteral("fake portal")}) {
                QDBusConnection connection(name);
                if (connection.isConnected()) {
                    connection.interface()->call(QStringLiteral("GetId"));
                }
            }
            QCoreApplication::processEvents();
        }
    }

    // Types a text; true once the sink reports it typed.
    bool type(std::u32string_view text) {
        std::optional<bool> typed;
        keys_->type(keysymsOf(text), [&typed](bool ok) { typed = ok; });
        return QTest::qWaitFor([&] { return typed.has_value(); }, 10000) && *typed;
    }

    // What the fake received, as text: each keysym pressed and released in turn, in the
    // session that was started.
    QString typed() const {
        QString text;
        for (std::size_t i = 0; i + 1 < portal_->keys.size(); i += 2) {
            const veilnote::typing::test::KeyCall& press = portal_->keys[i];
            const veilnote::typing::test::KeyCall& release = portal_->keys[i + 1];
            if (press.state != 1 || release.state != 0 || press.keysym != release.keysym ||
                press.session != portal_->currentSession()) {
                return QStringLiteral("<out of order at %1>").arg(i);
            }
            text += characterOf(press.keysym);
        }
        return text;
    }

private slots:
    void initTestCase() {
        QVERIFY2(clientBus_.isConnected(), "run under dbus-run-session");
        QVERIFY(keyboard_.keymap() != nullptr);
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("VeilnoteTests"));
        QCoreApplication::setApplicationName(QStringLiteral("portal_typing_test"));
    }

    void init() {
        QSettings().remove(QLatin1String(tokenSetting));
        portal_ = std::make_unique<FakePortal>(portalBus_);
        QVERIFY(portal_->registerOnBus());
        notices_.clear();
        keyboard_.capsLock = false;
        keyboard_.repeat.reset();
        openKeys();
    }

    void cleanup() {
        keys_.reset();
        portalBus_.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        portalBus_.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
        portal_.reset();
    }

    // Each key goes out only once the portal has answered the one before: a portal that
    // handles calls side by side could otherwise hand them to the desktop in any order.
    void oneKeyAtATimeInOrder() {
        portal_->keyAnswerDelayMs = 3;
        const std::u32string text = U"hello, World\t42\n";
        QVERIFY(type(text));
        QCOMPARE(typed(), QString::fromStdU32String(text));
        QCOMPARE(portal_->mostKeysUnanswered, 1);
        QCOMPARE(portal_->calls,
                 (QStringList{QStringLiteral("CreateSession"), QStringLiteral("SelectDevices"),
                              QStringLiteral("Start")}));
        QCOMPARE(portal_->selectOptions.at(0).value(QStringLiteral("types")).toUInt(), 1u);

        // Two texts at once: the second waits for the first.
        portal_->keys.clear();
        std::vector<bool> done;
        keys_->type(keysymsOf(U"one"), [&done](bool ok) { done.push_back(ok); });
        keys_->type(keysymsOf(U"two"), [&done](bool ok) { done.push_back(ok); });
        QTRY_COMPARE(done, (std::vector<bool>{true, true}));
        QCOMPARE(typed(), QStringLiteral("onetwo"));
        QCOMPARE(portal_->calls.size(), 3); // the session is kept
    }

    // Approval is asked for before Veilnote steps aside, and only once.
    void preparingAsksOnceBeforeAnyKey() {
        std::vector<bool> ready;
        keys_->prepare([&ready](bool ok) { ready.push_back(ok); });
        QTRY_COMPARE(ready, std::vector<bool>{true});
        QVERIFY(portal_->keys.empty());
        QCOMPARE(portal_->startParents, QStringList{QString()}); // no window here to name
        keys_->prepare([&ready](bool ok) { ready.push_back(ok); });
        QCOMPARE(ready, (std::vector<bool>{true, true}));
        QCOMPARE(portal_->calls.count(QStringLiteral("Start")), 1);
    }

    // Version 2 keeps the approval: the token of the first start goes to the next.
    void aPersistingPortalsApprovalIsKept() {
        QVERIFY(type(U"a"));
        QCOMPARE(portal_->selectOptions.at(0).value(QStringLiteral("persist_mode")).toUInt(), 2u);
        QVERIFY(!portal_->selectOptions.at(0).contains(QStringLiteral("restore_token")));
        QCOMPARE(QSettings().value(QLatin1String(tokenSetting)).toString(),
                 QStringLiteral("token-1"));
        QVERIFY(notices_.isEmpty());

        openKeys(); // Veilnote started again
        QVERIFY(type(U"b"));
        QCOMPARE(portal_->selectOptions.at(1).value(QStringLiteral("restore_token")).toString(),
                 QStringLiteral("token-1"));
        QCOMPARE(QSettings().value(QLatin1String(tokenSetting)).toString(),
                 QStringLiteral("token-2"));
    }

    // Version 1 (Debian 12's portal) keeps nothing: no persistence asked for, no token kept,
    // and the user is told that the approval lasts until Veilnote quits.
    void aFirstVersionPortalsApprovalLastsTheRun() {
        portal_->interfaceVersion = 1;
        QVERIFY(type(U"a"));
        QVERIFY(!portal_->selectOptions.at(0).contains(QStringLiteral("persist_mode")));
        QVERIFY(QSettings().value(QLatin1String(tokenSetting)).toString().isEmpty());
        QCOMPARE(notices_.size(), 1);
        QCOMPARE(notices_[0], QStringLiteral("typing allowed until quit"));
        QVERIFY(type(U"b"));
        QCOMPARE(portal_->calls.count(QStringLiteral("CreateSession")), 1);
        QCOMPARE(notices_.size(), 1);
    }

    // A locked Caps Lock is unlocked around the text and locked again after it.
    void capsLockIsSetAsideAroundTheText() {
        keyboard_.capsLock = true;
        QVERIFY(type(U"Ab"));
        QCOMPARE(typed(), QStringLiteral("<caps>Ab<caps>"));
    }

    // A refused session types nothing, says so once, and the next text asks again.
    void aRefusedSessionIsReported() {
        portal_->startResponse = 1;
        std::vector<bool> ready;
        keys_->prepare([&ready](bool ok) { ready.push_back(ok); });
        QTRY_COMPARE(ready, std::vector<bool>{false});
        QCOMPARE(notices_.size(), 1);
        QVERIFY(notices_[0].startsWith(QStringLiteral("desktop refused typing")));
        QVERIFY(portal_->keys.empty());
        QTRY_COMPARE(portal_->sessions.closed, QStringList{portal_->currentSession()});
        QVERIFY(QSettings().value(QLatin1String(tokenSetting)).toString().isEmpty());

        portal_->startResponse = 0;
        QVERIFY(type(U"again"));
        QCOMPARE(typed(), QStringLiteral("again"));
        QCOMPARE(notices_.size(), 1);
    }

    // After the desktop ends the session (the user revoked it), the next text starts another;
    // a text being typed when it ends is reported as not typed.
    void aClosedSessionIsStartedAgain() {
        QVERIFY(type(U"one"));
        portal_->closeSession();
        settle();
        portal_->keys.clear();
        QVERIFY(type(U"two"));
        QCOMPARE(typed(), QStringLiteral("two"));
        QCOMPARE(portal_->calls.count(QStringLiteral("CreateSession")), 2);

        portal_->keyAnswerDelayMs = 50;
        std::optional<bool> typedWhileClosing;
        keys_->type(keysymsOf(U"three"), [&](bool ok) { typedWhileClosing = ok; });
        QTRY_VERIFY(!portal_->keys.empty());
        portal_->closeSession();
        QTRY_COMPARE(typedWhileClosing, std::optional(false));
    }

    // A release answered later than the desktop's repeat delay after its press may have let the
    // desktop repeat the key: the text is typed, and the user is told to check it (the answers'
    // own delay is the least the keys are held, whatever the machine's speed).
    void aKeyHeldPastTheRepeatDelayIsWarnedAbout() {
        using std::chrono::milliseconds;
        portal_->keyAnswerDelayMs = 30;
        keyboard_.repeat = veilnote::typing::KeyRepeat{true, milliseconds(40)};
        QVERIFY(type(U"ab"));
        QCOMPARE(typed(), QStringLiteral("ab"));
        QCOMPARE(notices_, QStringList{QStringLiteral("keys may have repeated")});

        // No repeating, no warning.
        notices_.clear();
        keyboard_.repeat = veilnote::typing::KeyRepeat{false, milliseconds(40)};
        QVERIFY(type(U"cd"));
        QVERIFY(notices_.isEmpty());
    }

    // A text given up while a key is down (the session ended) still releases that key: a key
    // left down would be repeated by the desktop without end.
    void aKeyDownIsReleasedWhenTypingStops() {
        QVERIFY(type(U"x"));
        portal_->keys.clear();
        portal_->onKey = [this] {
            if (portal_->keys.size() == 3) { // the second key's press
                portal_->closeSession();
            }
        };
        portal_->keyAnswerDelayMs = 20;
        std::optional<bool> typedLong;
        keys_->type(keysymsOf(U"abcdefgh"), [&](bool ok) { typedLong = ok; });
        QTRY_COMPARE(typedLong, std::optional(false));
        portal_->onKey = nullptr;
        // The next text goes out after whatever of the stopped one was still in flight.
        const QString stopped = portal_->currentSession();
        QVERIFY(type(U"z"));
        std::vector<veilnote::typing::test::KeyCall> beforeStop;
        for (const auto& key : portal_->keys) {
            if (key.session == stopped) {
                beforeStop.push_back(key);
            }
        }
        // Every press of the stopped text has its release, and it stopped short.
        QCOMPARE(beforeStop.size() % 2, 0u);
        QCOMPARE(beforeStop.back().state, 0u);
        QVERIFY(beforeStop.size() < 16);
    }

    // Only the portal answers its requests: a Response from anyone else on the bus, sent to
    // the request's path, is not taken for the portal's.
    void anAnswerFromAnotherPeerIsIgnored() {
        QDBusConnection intruder =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("intruder"));
        portal_->holdAnswers = true;
        std::optional<bool> typedX;
        keys_->type(keysymsOf(U"x"), [&](bool ok) { typedX = ok; });
        QTRY_COMPARE(portal_->calls.size(), 1); // CreateSession, its answer held back
        QDBusMessage forged = QDBusMessage::createSignal(
            portal_->lastRequest, QStringLiteral("org.freedesktop.portal.Request"),
            QStringLiteral("Response"));
        forged << uint{0}
               << QVariantMap{{QStringLiteral("session_handle"), QStringLiteral("/forged")}};
        QVERIFY(intruder.send(forged));
        settle();
        QCOMPARE(portal_->calls.size(), 1);
        portal_->holdAnswers = false;
        portal_->release();
        QTRY_COMPARE(typedX, std::optional(true));
        QCOMPARE(typed(), QStringLiteral("x"));
        QCOMPARE(portal_->selectSessions, std::vector<QString>{portal_->currentSession()});
        QDBusConnection::disconnectFromBus(QStringLiteral("intruder"));
    }
};

QTEST_GUILESS_MAIN(PortalTypingTest)
#include "portal_typing_test.moc"
