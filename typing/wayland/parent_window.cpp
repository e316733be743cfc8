/*
 * Produces the string by which another process can refer to one of this application's windows, and
 * keeps the export behind it alive. The constructor binds one exporter; identifyFocused() drops
 * the previous export, picks a window, and either answers at once or requests a handle, which the
 * listener stores through handed() for the round trip's callback to read. handle_, exported_ and
 * request_ describe the latest request only.
 */
#include "parent_window.h"

#include "xdg-foreign-unstable-v1-client-protocol.h"
#include "xdg-foreign-unstable-v2-client-protocol.h"

#include <QGuiApplication>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

namespace veilnote::typing::wayland {
namespace {

const zxdg_exported_v2_listener exportedListenerV2 = {
    [](void* data, zxdg_exported_v2*, const char* handle) {
        static_cast<ParentWindow*>(data)->handed(handle);
    },
};
const zxdg_exported_v1_listener exportedListenerV1 = {
    [](void* data, zxdg_exported_v1*, const char* handle) {
        static_cast<ParentWindow*>(data)->handed(handle);
    },
};

// Focus may be nowhere in this application, so a visible window that is not minimized will do;
// null makes the caller answer with an empty string.
QWindow* windowToName() {
    if (QWindow* focused = QGuiApplication::focusWindow()) {
        return focused;
    }
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible() && window->windowState() != Qt::WindowMinimized) {
            return window;
        }
    }
    return nullptr;
}

} // namespace

ParentWindow::ParentWindow(WaylandConnection* toolkit) : toolkit_(toolkit) {
    // With no connection exporter_ and exported_ stay null, so the later uses of toolkit_ are
    // never reached.
    if (toolkit_ == nullptr) {
        return;
    }
    if (toolkit_->versionOf(zxdg_exporter_v2_interface.name)) {
        exporter_ = static_cast<wl_proxy*>(toolkit_->bind(&zxdg_exporter_v2_interface, 1));
        // version_ records which of the two protocols is in use, not the bound interface version,
        // which is 1 for both. Each cast of exporter_ and exported_ relies on it.
        version_ = 2;
    } else if (toolkit_->versionOf(zxdg_exporter_v1_interface.name)) {
        exporter_ = static_cast<wl_proxy*>(toolkit_->bind(&zxdg_exporter_v1_interface, 1));
        version_ = 1;
    }
}

ParentWindow::~ParentWindow() {
    release();
    if (exporter_ != nullptr) {
        if (version_ == 2) {
            zxdg_exporter_v2_destroy(reinterpret_cast<zxdg_exporter_v2*>(exporter_));
        } else {
            zxdg_exporter_v1_destroy(reinterpret_cast<zxdg_exporter_v1*>(exporter_));
        }
        toolkit_->flush();
    }
}

void ParentWindow::identifyFocused(std::function<void(const QString&)> done) {
    release();
    QWindow* window = windowToName();
    if (window == nullptr) {
        done({});
        return;
    }
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        // The window id is written in base 16 without a prefix: 255 becomes "x11:ff".
        done(QStringLiteral("x11:%1").arg(window->winId(), 0, 16));
        return;
    }
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* surface = exporter_ == nullptr || native == nullptr
                        ? nullptr
                        : static_cast<wl_surface*>(native->nativeResourceForWindow(
                              QByteArrayLiteral("surface"), window));
    if (surface == nullptr) {
        done({});
        return;
    }
    if (version_ == 2) {
        auto* exported = zxdg_exporter_v2_export_toplevel(
            reinterpret_cast<zxdg_exporter_v2*>(exporter_), surface);
        zxdg_exported_v2_add_listener(exported, &exportedListenerV2, this);
        exported_ = reinterpret_cast<wl_proxy*>(exported);
    } else {
        auto* exported =
            zxdg_exporter_v1_export(reinterpret_cast<zxdg_exporter_v1*>(exporter_), surface);
        zxdg_exported_v1_add_listener(exported, &exportedListenerV1, this);
        exported_ = reinterpret_cast<wl_proxy*>(exported);
    }
    // Taken after release() has raised the counter: a first call goes from 0 to 1 there and to 2
    // here. A later release() makes it 3, so this callback no longer matches and its `done` is not
    // run.
    const int request = ++request_;
    // The compositor answers the export with its handle at once: after a round trip it is here.
    toolkit_->afterRoundTrip(
        [this, alive = std::weak_ptr<bool>(alive_), request, done = std::move(done)] {
            // The alive_ check has to come first, as request_ is itself a member of the object
            // that may be gone.
            if (!alive.expired() && request == request_) {
                done(handle_.isEmpty() ? QString() : QStringLiteral("wayland:") + handle_);
            }
        });
}

void ParentWindow::release() {
    ++request_; // an answer still on its way belongs to nobody now
    handle_.clear();
    if (exported_ != nullptr) {
        if (version_ == 2) {
            zxdg_exported_v2_destroy(reinterpret_cast<zxdg_exported_v2*>(exported_));
        } else {
            zxdg_exported_v1_destroy(reinterpret_cast<zxdg_exported_v1*>(exported_));
        }
        exported_ = nullptr;
        toolkit_->flush();
    }
}

} // namespace veilnote::typing::wayland
