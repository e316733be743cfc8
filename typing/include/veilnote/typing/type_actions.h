// The three typing actions of the editor toolbar, and the record of the application the user
// left for this one.
#pragma once

#include "veilnote/typing/desktop.h"
#include "veilnote/typing/text_selection.h"

#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace veilnote::typing {

// The text under the selection: the ranges in ascending order, joined with nothing between.
QString selectedText(const QString& plain, const TextSelection& selection);

// The Unicode scalars of a text; an unpaired surrogate becomes U+FFFD.
std::u32string unicodeScalars(const QString& text);

// Remembers the application most recently activated that is not this one.
class FrontmostAppTracker {
public:
    explicit FrontmostAppTracker(Desktop& desktop);
    ~FrontmostAppTracker();
    FrontmostAppTracker(const FrontmostAppTracker&) = delete;
    FrontmostAppTracker& operator=(const FrontmostAppTracker&) = delete;

    // The process's one tracker, watching the process's desktop (see setSharedDesktop); created
    // on first use.
    static FrontmostAppTracker& shared();
    static void setSharedDesktop(Desktop* desktop);

    const std::optional<RunningApplication>& previousApp() const { return previousApp_; }

private:
    void activated(const RunningApplication& app);

    Desktop& desktop_;
    std::optional<RunningApplication> previousApp_;
};

// Browsers in priority order, by the identifiers their windows carry (compared without case).
const QList<QStringList>& browserIdentifiers();

// How a typing action ended, for the window to tell the user why nothing was typed.
enum class TypeOutcome {
    typed,             // the text (and the key) went to the target
    untrusted,         // key events cannot be posted on this desktop
    nothingSelected,   // no text: nothing was activated, typed or pressed
    noPreviousApp,     // no other application has been active yet
    neverCameForward,  // the previous application did not come to the front in time
    noBrowser,         // none of the known browsers is running
    cannotPickBrowser, // the desktop lists no other applications' windows
    cannotType,        // the desktop cannot type some of the characters: nothing was typed
    modifiersHeld,     // the user kept holding a modifier key: nothing was typed
    refused,           // the desktop would not type (it has said why through its notice)
};

struct TypeResult {
    TypeOutcome outcome = TypeOutcome::typed;
    std::u32string untypable; // for cannotType: the characters, each once

    friend bool operator==(const TypeResult&, const TypeResult&) = default;
};
using TypeDone = std::function<void(const TypeResult&)>;

class TypeActions {
public:
    static constexpr std::chrono::milliseconds pollInterval{20};
    static constexpr std::chrono::milliseconds activationDeadline{1000};
    // How long the user may still hold the shortcut's modifiers before nothing is typed.
    static constexpr std::chrono::milliseconds modifierDeadline{2000};

    TypeActions(Desktop& desktop, Clock& clock, FrontmostAppTracker& tracker);

    // Activates the application the user came from, waits until it is frontmost and holds the
    // keyboard focus, then types the text there. Types nothing when that does not happen in time.
    // `done`, if given, learns how it ended (later, when the wait ends).
    void typeToPreviousApp(const QString& text, const TypeDone& done = {});
    // Types the text into the first running browser without activating it, then the key.
    void typeToBrowser(const QString& text, std::optional<FollowKey> key,
                       const TypeDone& done = {});

    std::optional<RunningApplication> firstRunningBrowser();

    // Runs completion(true) as soon as app is frontmost with the focus, checking every
    // pollInterval; completion(false) once the deadline has passed without that.
    void waitUntilFrontmost(const RunningApplication& app,
                            std::chrono::steady_clock::time_point start,
                            std::chrono::milliseconds deadline,
                            std::function<void(bool)> completion);

private:
    // Runs `go` once the desktop can type the whole text, is ready, and no modifier is held;
    // otherwise reports why nothing will be typed.
    void whenReady(const std::u32string& scalars, const TypeDone& done, std::function<void()> go);
    void afterModifiers(std::chrono::steady_clock::time_point start, const TypeDone& done,
                        std::function<void()> go);

    Desktop& desktop_;
    Clock& clock_;
    FrontmostAppTracker& tracker_;
};

} // namespace veilnote::typing
