// Passing the keyboard from a dialog that is about to go to the window under it, as the window
// system sees it. Once a dialog's window is unmapped, the X server sends the keys typed until the
// window manager has chosen the next window to nobody in particular: keys typed at that moment
// would be lost. Given to the window before the dialog goes, they reach it.
#pragma once

class QWidget;

namespace veilnote {

// On X11: the server's input focus to `window` (a top-level window of ours) now. Elsewhere the
// compositor passes the keyboard on itself, and this does nothing.
void giveKeyboardTo(QWidget* window);

} // namespace veilnote
