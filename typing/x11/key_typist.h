// Types keysyms with XTEST (or as events sent to one window). Keysyms the layout lacks are bound
// in one go to keycodes that have no symbols, and those keycodes alone are cleared again after
// typing, once every client typed into has looked its keys up. Held modifiers, Caps Lock and the
// layout group are set aside during typing and put back afterwards.
//
// Nothing here waits on the calling thread: each text is a job in a queue, and the pauses that
// clients need (to take a new mapping, between key events, before a key is typed again or
// keycodes change again) are timers of the event loop, which stays free for the user meanwhile.
#pragma once

// Qt first: Xlib defines macros (Bool, Status) that Qt's headers must not see.
#include <QObject>
#include <QTimer>

#include "client_ping.h"

#include <X11/Xlib.h>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace veilnote::typing::x11 {

class ModifierGuard;

class KeyTypist : public QObject {
public:
    explicit KeyTypist(Display* display);
    ~KeyTypist() override;

    // Into whichever window holds the keyboard focus when the job's turn comes.
    void typeIntoFocus(const std::vector<KeySym>& keysyms);
    // As key events sent to one window, which need not have the focus.
    void sendToWindow(Window window, const std::vector<KeySym>& keysyms);
    // Gives the window the focus for the job, types, and gives the focus back; a window that
    // cannot take the focus (minimized) gets the events sent instead.
    void lendFocusAndType(Window window, const std::vector<KeySym>& keysyms);

    // Nothing queued or being typed.
    bool isIdle() const { return !current_ && queue_.empty(); }

    // Clears the keycodes bound for typing at once; done by itself after typing, once the
    // clients typed into have caught up.
    void restoreKeycodes();

private:
    enum class Mode { focus, send, lend };
    struct Job {
        Mode mode;
        Window window;
        std::vector<KeySym> keysyms;
    };
    struct Stroke {
        KeyCode code;
        bool shift;
    };

    void enqueue(Job job);
    void startNextJob();
    void nextSegment();
    void postStrokes();
    void finishJob();
    // What keysyms[begin..end) need: where each is found, and which keycodes are to carry the
    // ones the layout lacks, as far as free keycodes reach.
    struct Plan {
        std::size_t end = 0;
        std::vector<Stroke> strokes;
        std::vector<std::pair<KeyCode, KeySym>> bindings; // by keycode
        bool rebindsOurs = false; // a keycode typed with before changes meaning
    };
    Plan plan(const std::vector<KeySym>& keysyms, std::size_t begin) const;
    void apply(const Plan& plan);
    // Gives each keycode its keysym (NoSymbol clears it); `rows` sorted by keycode.
    void writeKeycodes(const std::vector<std::pair<KeyCode, KeySym>>& rows);
    void post(const Stroke& stroke);
    // The last key event of `before` and the first of `after` are the same key: a release and a
    // press that clients must not take for the server's key repeat.
    static bool sameKeyAgain(const Stroke& before, const Stroke& after);

    Display* display_;
    std::vector<KeyCode> bound_; // spare keycodes that carry our keysyms now
    std::deque<Job> queue_;
    std::unique_ptr<Job> current_;
    std::size_t next_ = 0;             // the first keysym of the current job not yet prepared
    std::vector<Stroke> strokes_;      // of the current segment
    std::size_t strokeAt_ = 0;         // the next of them to post
    std::optional<Stroke> lastPosted_; // since the last wait for the server's clock
    std::unique_ptr<ModifierGuard> modifiers_;
    Window lentFrom_ = None; // the focus before a lend, to give back
    int lentRevert_ = RevertToParent;
    ClientPing ping_; // waits for the clients typed into before a keycode changes again
};

} // namespace veilnote::typing::x11
