// Text copied from a document is a secret on the clipboard too: it is marked for clipboard
// managers (see SecretTextEdit), taken back when the application locks or quits and when the
// window it came from closes, and what an X11 transfer of it leaves in the connection's request
// buffer is overwritten.
#pragma once

namespace veilnote {

// Clears the clipboard and the X11 selection where they still hold what this application put
// there; what another application copied since is left alone. Then scrubs, as below.
void clearOwnClipboard();

// On X11, another program's paste goes out as a request that carries the text, and its bytes
// stay in libxcb's request buffer until later requests overwrite them: this overwrites the
// whole buffer with requests of zeros of our own. Nothing to do on other platforms.
void scrubClipboardTransfers();

// Scrubs after every transfer another program asks of this one. Once per application.
void watchClipboardTransfers();

} // namespace veilnote
