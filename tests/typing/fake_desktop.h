// A desktop that records what would be posted, with a clock the test moves by hand.
#pragma once

#include "veilnote/typing/desktop.h"

#include <vector>

namespace veilnote::typing::test {

struct Posted {
    std::u32string text;                      // typed scalars, or empty for a key press
    std::optional<FollowKey> key;             // the key pressed, if this is a key press
    std::optional<RunningApplication> target; // nothing: the focused window
};

class FakeDesktop final : public Desktop {
public:
    bool trusted = true;
    bool listsWindows = true; // false: as GNOME's Wayland session
    QString own = QStringLiteral("veilnote");
    std::optional<RunningApplication> frontmost;
    bool focusFollowsFrontmost = true;
    QList<RunningApplication> running;
    std::vector<RunningApplication> activated;
    std::vector<Posted> posted;
    // Activating makes the application frontmost after this many polls (-1: never).
    int pollsUntilFrontmost = 0;
    std::function<void(const RunningApplication&)> handler;
    std::function<void(const QString&)> notice;
    // Characters this desktop cannot type.
    std::u32string cannotType;
    // What prepare() answers; nothing: it never answers.
    std::optional<bool> ready = true;
    int prepared = 0;
    // The user lets go of the modifiers after this many looks (-1: never).
    int looksWhileModifiersHeld = 0;
    int modifierLooks = 0;

    bool isTrusted() override { return trusted; }
    QString whyUntrusted() override { return QStringLiteral("no X11"); }
    QString ownIdentifier() override { return own; }
    bool listsApplications() override { return listsWindows; }
    std::optional<RunningApplication> frontmostApplication() override {
        if (pending_ && pollsUntilFrontmost >= 0 && polls_++ >= pollsUntilFrontmost) {
            frontmost = pending_;
            pending_.reset();
        }
        return frontmost;
    }
    bool holdsInputFocus(const RunningApplication& app) override {
        return focusFollowsFrontmost && frontmost &&
               frontmost->processIdentifier == app.processIdentifier;
    }
    QList<RunningApplication> runningApplications() override { return running; }
    void activate(const RunningApplication& app) override {
        activated.push_back(app);
        pending_ = app;
        polls_ = 0;
    }
    void setActivationHandler(std::function<void(const RunningApplication&)> h) override {
        handler = std::move(h);
    }
    void setNoticeHandler(std::function<void(const QString&)> h) override { notice = std::move(h); }
    std::u32string untypable(const std::u32string& scalars) override {
        std::u32string missing;
        for (const char32_t c : scalars) {
            if (cannotType.find(c) != std::u32string::npos &&
                missing.find(c) == std::u32string::npos) {
                missing += c;
            }
        }
        return missing;
    }
    bool modifiersHeld() override {
        ++modifierLooks;
        return looksWhileModifiersHeld < 0 || modifierLooks <= looksWhileModifiersHeld;
    }
    void prepare(std::function<void(bool)> done) override {
        ++prepared;
        if (ready) {
            done(*ready);
        }
    }
    void typeText(const std::u32string& scalars,
                  const std::optional<RunningApplication>& target) override {
        posted.push_back({scalars, std::nullopt, target});
    }
    void pressKey(FollowKey key, const RunningApplication& target) override {
        posted.push_back({{}, key, target});
    }

    // Simulates the user activating an application.
    void userActivates(const RunningApplication& app) {
        frontmost = app;
        if (handler) {
            handler(app);
        }
    }

private:
    std::optional<RunningApplication> pending_;
    int polls_ = 0;
};

class FakeClock final : public Clock {
public:
    std::chrono::steady_clock::time_point current{};
    std::vector<std::pair<std::chrono::steady_clock::time_point, std::function<void()>>> queue;

    std::chrono::steady_clock::time_point now() override { return current; }
    void schedule(std::chrono::milliseconds delay, std::function<void()> work) override {
        queue.emplace_back(current + delay, std::move(work));
    }
    // Runs scheduled work in time order until none is left; returns how many ran.
    int runAll() {
        int ran = 0;
        while (!queue.empty()) {
            auto next =
                std::min_element(queue.begin(), queue.end(),
                                 [](const auto& a, const auto& b) { return a.first < b.first; });
            auto [when, work] = std::move(*next);
            queue.erase(next);
            current = std::max(current, when);
            work();
            ++ran;
        }
        return ran;
    }
};

} // namespace veilnote::typing::test
