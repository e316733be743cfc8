/*
 * Sends key presses to the running compositor, either over a Wayland protocol or over D-Bus,
 * behind one interface. Both pressers do their handshake in the constructor and keep a handle,
 * input_ or session_, that stays null or empty when a step fails. The two functions at the end
 * check that handle through usable() and return nullptr in place of a presser that cannot press,
 * so key() uses it unchecked. key() blocks until the other side has answered, which keeps presses
 * and releases in call order.
 */
#include "key_presser.h"

#include "fake-input-client-protocol.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>

#include <wayland-client.h>

namespace veilnote::typing::test {
namespace {

// KWin's fake input, on a Wayland connection of its own.
class KWinKeyPresser final : public KeyPresser {
public:
    KWinKeyPresser() : display_(wl_display_connect(nullptr)) {
        if (display_ == nullptr) {
            return;
        }
        // Static because libwayland keeps the pointer, not a copy, and the registry outlives this
        // constructor. The lambdas capture nothing, as they must convert to C function pointers;
        // the object arrives through data.
        static const wl_registry_listener listener = {
            [](void* data, wl_registry* registry, std::uint32_t name, const char* interface,
               std::uint32_t version) {
                auto* self = static_cast<KWinKeyPresser*>(data);
                // Keyboard keys came with version 4 of this protocol, and binding a higher version
                // than the one announced is a protocol error that ends the connection.
                if (std::string_view(interface) == org_kde_kwin_fake_input_interface.name &&
                    version >= 4) {
                    self->input_ = static_cast<org_kde_kwin_fake_input*>(
                        wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
                }
            },
            [](void*, wl_registry*, std::uint32_t) {},
        };
        registry_ = wl_display_get_registry(display_);
        wl_registry_add_listener(registry_, &listener, this);
        // The listener runs inside this round trip; before it, input_ is null even on KWin.
        wl_display_roundtrip(display_);
        if (input_ != nullptr) {
            org_kde_kwin_fake_input_authenticate(input_, "Veilnote typing test",
                                                 "presses the shortcuts a user would");
            // Authentication has no reply, so this waits until KWin has processed it, ahead of the
            // first key.
            wl_display_roundtrip(display_);
        }
    }
    // Proxies go before the connection they belong to. The checks cover a constructor that stopped
    // early.
    ~KWinKeyPresser() override {
        if (input_ != nullptr) {
            org_kde_kwin_fake_input_destroy(input_);
        }
        if (registry_ != nullptr) {
            wl_registry_destroy(registry_);
        }
        if (display_ != nullptr) {
            wl_display_disconnect(display_);
        }
    }
    KWinKeyPresser(const KWinKeyPresser&) = delete;
    KWinKeyPresser& operator=(const KWinKeyPresser&) = delete;

    bool usable() const { return input_ != nullptr; }

    bool key(std::uint32_t code, bool pressed) override {
        org_kde_kwin_fake_input_keyboard_key(input_, code, pressed ? 1 : 0);
        // Negative means the connection failed; a key that KWin ignores still gives true.
        return wl_display_roundtrip(display_) >= 0;
    }

private:
    wl_display* display_;
    wl_registry* registry_ = nullptr;
    org_kde_kwin_fake_input* input_ = nullptr;
};

// Mutter's own remote desktop session (org.gnome.Mutter.RemoteDesktop), which needs no approval.
class MutterKeyPresser final : public KeyPresser {
public:
    explicit MutterKeyPresser(QDBusConnection bus) : bus_(std::move(bus)) {
        const QDBusReply<QDBusObjectPath> session = bus_.call(QDBusMessage::createMethodCall(
            service(), QStringLiteral("/org/gnome/Mutter/RemoteDesktop"),
            QStringLiteral("org.gnome.Mutter.RemoteDesktop"), QStringLiteral("CreateSession")));
        if (!session.isValid()) {
            return;
        }
        session_ = session.value().path();
        const QDBusMessage started = bus_.call(sessionCall(QStringLiteral("Start")));
        if (started.type() == QDBusMessage::ErrorMessage) {
            // An empty path makes usable() false and keeps the destructor from stopping a session
            // that never started.
            session_.clear();
            return;
        }
        // Mutter makes the session's keyboard with its first key, which it then drops: a Shift
        // nobody needs goes first.
        key(keyLeftShift, true);
        key(keyLeftShift, false);
    }
    ~MutterKeyPresser() override {
        if (!session_.isEmpty()) {
            bus_.call(sessionCall(QStringLiteral("Stop")));
        }
    }
    MutterKeyPresser(const MutterKeyPresser&) = delete;
    MutterKeyPresser& operator=(const MutterKeyPresser&) = delete;

    bool usable() const { return !session_.isEmpty(); }

    bool key(std::uint32_t code, bool pressed) override {
        QDBusMessage call = sessionCall(QStringLiteral("NotifyKeyboardKeycode"));
        // Goes out as an unsigned 32-bit integer and a boolean; D-Bus matches calls by these
        // types.
        call << code << pressed;
        return bus_.call(call).type() != QDBusMessage::ErrorMessage;
    }

private:
    static QString service() { return QStringLiteral("org.gnome.Mutter.RemoteDesktop"); }
    QDBusMessage sessionCall(const QString& method) const {
        return QDBusMessage::createMethodCall(
            service(), session_, QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session"), method);
    }

    QDBusConnection bus_;
    QString session_;
};

} // namespace

std::unique_ptr<KeyPresser> kwinKeyPresser() {
    auto presser = std::make_unique<KWinKeyPresser>();
    return presser->usable() ? std::move(presser) : nullptr;
}

std::unique_ptr<KeyPresser> mutterKeyPresser(const QDBusConnection& bus) {
    auto presser = std::make_unique<MutterKeyPresser>(bus);
    return presser->usable() ? std::move(presser) : nullptr;
}

} // namespace veilnote::typing::test
