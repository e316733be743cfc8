// Types keysyms with XTEST (or as events sent to one window). Keysyms the layout lacks are bound
// in one go to keycodes that have no symbols, and those keycodes alone are cleared again a while
// after typing, when every client has read the keys. Held modifiers, Caps Lock and the layout
// group are set aside during typing and put back afterwards.
#pragma once

// Qt first: Xlib defines macros (Bool, Status) that Qt's headers must not see.
#include <QObject>
#include <QTimer>

#include <X11/Xlib.h>

#include <vector>

namespace veilnote::typing::x11 {

class KeyTypist : public QObject {
public:
    explicit KeyTypist(Display* display);
    ~KeyTypist() override;

    // Into whichever window holds the keyboard focus.
    void typeIntoFocus(const std::vector<KeySym>& keysyms);
    // As key events sent to one window, which need not have the focus.
    void sendToWindow(Window window, const std::vector<KeySym>& keysyms);

    // Clears the keycodes bound for typing; done by itself shortly after typing.
    void restoreKeycodes();

private:
    struct Stroke {
        KeyCode code;
        bool shift;
    };
    // Binds what keysyms[begin..] need, as far as the spare keycodes reach; `end` is where the
    // returned strokes stop.
    std::vector<Stroke> prepare(const std::vector<KeySym>& keysyms, std::size_t begin,
                                std::size_t& end);
    template <class Post> void inSegments(const std::vector<KeySym>& keysyms, Post post);

    Display* display_;
    std::vector<KeyCode> bound_; // spare keycodes that carry our keysyms now
    QTimer restoreTimer_;
};

} // namespace veilnote::typing::x11
