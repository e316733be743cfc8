// Typing through the RemoteDesktop portal, against a fake portal on a private session bus (run
// under dbus-run-session): the calls made, the key strokes sent, the approval kept.
#include "../sample_texts.h"
#include "fake_portal.h"
#include "veilnote/typing/type_actions.h"
#include "veilnote/typing/wayland_desktop.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <xkbcommon/xkbcommon.h>

using namespace veilnote::typing;
using test::FakePortal;

namespace {

constexpr const char* tokenSetting = "typing/remoteDesktopRestoreToken";

// What a keysym types, by xkbcommon's own table (Return and Tab as the line break and the tab).
QString characterOf(int keysym) {
    switch (keysym) {
    case XKB_KEY_Return:
        return QStringLiteral("\n");
    case XKB_KEY_Tab:
        return QStringLiteral("\t");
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
    std::unique_ptr<Desktop> desktop_;
    QStringList notices_;

    void openDesktop() {
        desktop_ = openPortalDesktop(clientBus_);
        desktop_->setNoticeHandler([this](const QString& notice) { notices_ << notice; });
    }

    // What the fake received, as text: each keysym pressed and released in turn, in the
    // session that was started.
    QString typed() const {
        QString text;
        for (std::size_t i = 0; i + 1 < portal_->keys.size(); i += 2) {
            const test::KeyCall& press = portal_->keys[i];
            const test::KeyCall& release = portal_->keys[i + 1];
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
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("VeilnoteTests"));
        QCoreApplication::setApplicationName(QStringLiteral("portal_typing_test"));
    }

    void init() {
        QSettings().remove(QLatin1String(tokenSetting));
        portal_ = std::make_unique<FakePortal>(portalBus_);
        QVERIFY(portal_->registerOnBus());
        notices_.clear();
        openDesktop();
        QVERIFY(desktop_->isTrusted());
    }

    void cleanup() {
        desktop_.reset();
        portalBus_.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        portalBus_.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
        portal_.reset();
    }

    // The keyboard session is set up once, then every character goes out as its keysym,
    // pressed and released, in order.
    void mixedTextArrivesAsKeysyms() {
        const QString text = samples::mixedText();
        desktop_->typeText(unicodeScalars(text), std::nullopt);
        QTRY_COMPARE(typed(), text);
        QCOMPARE(portal_->calls,
                 (QStringList{QStringLiteral("CreateSession"), QStringLiteral("SelectDevices"),
                              QStringLiteral("Start")}));
        const QVariantMap& options = portal_->selectOptions.at(0);
        QCOMPARE(options.value(QStringLiteral("types")).toUInt(), 1u);        // the keyboard
        QCOMPARE(options.value(QStringLiteral("persist_mode")).toUInt(), 2u); // until revoked
        QVERIFY(!options.contains(QStringLiteral("restore_token")));

        // The next text reuses the session.
        portal_->keys.clear();
        desktop_->typeText(U"more", std::nullopt);
        QTRY_COMPARE(typed(), QStringLiteral("more"));
        QCOMPARE(portal_->calls.size(), 3);
    }

    // The user approves once: the token of the first start is kept and handed to the next.
    void theApprovalIsKeptForTheNextStart() {
        desktop_->typeText(U"a", std::nullopt);
        QTRY_COMPARE(typed(), QStringLiteral("a"));
        QCOMPARE(QSettings().value(QLatin1String(tokenSetting)).toString(),
                 QStringLiteral("token-1"));

        openDesktop(); // Veilnote started again
        portal_->keys.clear();
        desktop_->typeText(U"b", std::nullopt);
        QTRY_COMPARE(typed(), QStringLiteral("b"));
        QCOMPARE(portal_->selectOptions.size(), std::size_t{2});
        QCOMPARE(portal_->selectOptions[1].value(QStringLiteral("restore_token")).toString(),
                 QStringLiteral("token-1"));
        // The portal hands out a new token with each start; the newest is kept.
        QCOMPARE(QSettings().value(QLatin1String(tokenSetting)).toString(),
                 QStringLiteral("token-2"));
    }

    // A refused session types nothing, says so once, and the next text asks again.
    void aRefusedSessionIsReported() {
        portal_->startResponse = 1;
        desktop_->typeText(U"secret", std::nullopt);
        QTRY_COMPARE(notices_.size(), 1);
        QVERIFY(notices_[0].contains(QStringLiteral("did not let Veilnote type")));
        QVERIFY(portal_->keys.empty());
        QTRY_COMPARE(portal_->sessions.closed, QStringList{portal_->currentSession()});
        QVERIFY(QSettings().value(QLatin1String(tokenSetting)).toString().isEmpty());

        portal_->startResponse = 0;
        desktop_->typeText(U"again", std::nullopt);
        QTRY_COMPARE(typed(), QStringLiteral("again"));
        QCOMPARE(notices_.size(), 1);
    }

    // After the desktop ends the session (the user revoked it), the next text starts another.
    void aClosedSessionIsStartedAgain() {
        desktop_->typeText(U"one", std::nullopt);
        QTRY_COMPARE(typed(), QStringLiteral("one"));
        portal_->closeSession();
        QTest::qWait(50);
        portal_->keys.clear();
        desktop_->typeText(U"two", std::nullopt);
        QTRY_COMPARE(typed(), QStringLiteral("two"));
        QCOMPARE(portal_->calls.count(QStringLiteral("CreateSession")), 2);
    }

    // Only the portal answers its requests: a Response from anyone else on the bus, sent to
    // the request's path, is not taken for the portal's.
    void anAnswerFromAnotherPeerIsIgnored() {
        QDBusConnection intruder =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("intruder"));
        portal_->holdAnswers = true;
        desktop_->typeText(U"x", std::nullopt);
        QTRY_COMPARE(portal_->calls.size(), 1); // CreateSession, its answer held back
        QDBusMessage forged = QDBusMessage::createSignal(
            portal_->lastRequest, QStringLiteral("org.freedesktop.portal.Request"),
            QStringLiteral("Response"));
        forged << uint{0}
               << QVariantMap{{QStringLiteral("session_handle"), QStringLiteral("/forged")}};
        QVERIFY(intruder.send(forged));
        QTest::qWait(100);
        QCOMPARE(portal_->calls.size(), 1);

        portal_->holdAnswers = false;
        portal_->release();
        QTRY_COMPARE(typed(), QStringLiteral("x"));
        QCOMPARE(portal_->selectSessions, std::vector<QString>{portal_->currentSession()});
        QDBusConnection::disconnectFromBus(QStringLiteral("intruder"));
    }
};

QTEST_GUILESS_MAIN(PortalTypingTest)
#include "portal_typing_test.moc"
