// The windows a window-management protocol lists, as WindowList asks for them: each with the
// protocol's handle, a number of ours, its app_id and whether it is the active one. The
// protocols' listeners differ (tables of their own); what they fill in is kept here.
#pragma once

#include "veilnote/typing/desktop.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace veilnote::typing::wayland {

// `Owner` is the list the protocol's listeners report to; `Pending` holds what a protocol
// announces before it says that a window's state is complete.
template <class Owner, class Handle, class Pending = std::nullptr_t> struct WindowEntry {
    Owner* list;
    Handle* handle;
    std::int64_t id;
    QString appId;
    bool active = false;
    Pending pending{};

    RunningApplication application() const { return {id, static_cast<std::uint64_t>(id), appId}; }
};

template <class Entry> class WindowTable {
public:
    using Handle = std::remove_pointer_t<decltype(Entry::handle)>;
    using Owner = std::remove_pointer_t<decltype(Entry::list)>;

    Entry& add(Owner* owner, Handle* handle) {
        entries_.push_back(std::make_unique<Entry>(Entry{owner, handle, nextId_++, {}, false}));
        return *entries_.back();
    }

    void erase(const Entry& entry) {
        entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                      [&](const auto& e) { return e.get() == &entry; }),
                       entries_.end());
    }

    // Takes the window's activity as the protocol now tells it, and tells the activation
    // handler when the window became the active one.
    void setActive(Entry& entry, bool active) {
        const bool becameActive = active && !entry.active;
        entry.active = active;
        if (becameActive && handler_) {
            handler_(entry.application());
        }
    }

    void setActivationHandler(std::function<void(const RunningApplication&)> handler) {
        handler_ = std::move(handler);
    }

    std::optional<RunningApplication> active() const {
        for (const auto& entry : entries_) {
            if (entry->active) {
                return entry->application();
            }
        }
        return std::nullopt;
    }

    QList<RunningApplication> all() const {
        QList<RunningApplication> apps;
        for (const auto& entry : entries_) {
            apps.append(entry->application());
        }
        return apps;
    }

    // The handle of the application's window, if it is still listed.
    Handle* handleOf(const RunningApplication& app) const {
        for (const auto& entry : entries_) {
            if (entry->id == app.processIdentifier) {
                return entry->handle;
            }
        }
        return nullptr;
    }

    template <class Visit> void forEachHandle(Visit visit) const {
        for (const auto& entry : entries_) {
            visit(entry->handle);
        }
    }

private:
    std::vector<std::unique_ptr<Entry>> entries_;
    std::int64_t nextId_ = 1;
    std::function<void(const RunningApplication&)> handler_;
};

} // namespace veilnote::typing::wayland
