// Text copied from a document is a secret on the clipboard too: it is marked for clipboard
// managers (see SecretTextEdit) and taken back when the application locks or quits.
#pragma once

namespace veilnote {

// Clears the clipboard and the X11 selection where they still hold what this application put
// there; what another application copied since is left alone.
void clearOwnClipboard();

} // namespace veilnote
