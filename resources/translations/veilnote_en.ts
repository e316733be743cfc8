<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>Veilnote</name>
    <message>
        <source>password</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>repeat</source>
        <translation>Repeat password</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>set</source>
        <translation>Set Password</translation>
    </message>
    <message>
        <source>decrypt</source>
        <translation>Decrypt</translation>
    </message>
    <message>
        <source>different passwords</source>
        <translation>The passwords do not match.</translation>
    </message>
    <message>
        <source>empty password</source>
        <translation>The password must not be empty.</translation>
    </message>
    <message>
        <source>unexpected error</source>
        <translation>Something unexpected went wrong; nothing was changed.</translation>
    </message>
    <message>
        <source>file version too old</source>
        <translation>This file was written by an old version that this one no longer reads, or it is not a Veilnote document.</translation>
    </message>
    <message>
        <source>file version too new</source>
        <translation>This file is not a Veilnote document, or it was written by a newer version, and cannot be opened.</translation>
    </message>
    <message>
        <source>wrong password or file corrupted</source>
        <translation>Wrong password, or the file is damaged.</translation>
    </message>
    <message>
        <source>editor disabled</source>
        <translation>This document stays locked. Close the window and open the file again to unlock it.</translation>
    </message>
    <message>
        <source>type to app</source>
        <translation>Type the selection into the previous application</translation>
    </message>
    <message>
        <source>type plus tab</source>
        <translation>Type the selection into the browser, then press Tab</translation>
    </message>
    <message>
        <source>type plus return</source>
        <translation>Type the selection into the browser, then press Return</translation>
    </message>
    <message>
        <source>tools</source>
        <translation>&amp;Tools</translation>
    </message>
    <message>
        <source>encrypt file</source>
        <translation>Encrypt File…</translation>
    </message>
    <message>
        <source>decrypt file</source>
        <translation>Decrypt File…</translation>
    </message>
    <message>
        <source>file menu</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>edit menu</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>new document</source>
        <translation>&amp;New</translation>
    </message>
    <message>
        <source>open document</source>
        <translation>&amp;Open…</translation>
    </message>
    <message>
        <source>save document</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>save document as</source>
        <translation>Save &amp;As…</translation>
    </message>
    <message>
        <source>close window</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>quit</source>
        <translation>&amp;Quit</translation>
    </message>
    <message>
        <source>undo</source>
        <translation>&amp;Undo</translation>
    </message>
    <message>
        <source>redo</source>
        <translation>&amp;Redo</translation>
    </message>
    <message>
        <source>cut</source>
        <translation>Cu&amp;t</translation>
    </message>
    <message>
        <source>copy</source>
        <translation>&amp;Copy</translation>
    </message>
    <message>
        <source>paste</source>
        <translation>&amp;Paste</translation>
    </message>
    <message>
        <source>select all</source>
        <translation>Select &amp;All</translation>
    </message>
    <message>
        <source>untitled</source>
        <translation>Untitled</translation>
    </message>
    <message>
        <source>veilnote documents</source>
        <translation>Veilnote documents</translation>
    </message>
    <message>
        <source>all files</source>
        <translation>All files</translation>
    </message>
    <message>
        <source>document could not be opened</source>
        <translation>The document could not be opened.</translation>
    </message>
    <message>
        <source>document could not be saved</source>
        <translation>The document could not be saved. Your text is still open in the window; try again or save it elsewhere.</translation>
    </message>
    <message>
        <source>save changes</source>
        <translation>Do you want to save the changes to this document?</translation>
    </message>
    <message>
        <source>encrypt</source>
        <translation>Encrypt</translation>
    </message>
    <message>
        <source>file has no extension</source>
        <translation>This file name has no extension, so the decrypted file would replace it. Rename it to end in .sdat first.</translation>
    </message>
    <message>
        <source>output would replace input</source>
        <translation>The result would replace the chosen file itself; nothing was written.</translation>
    </message>
    <message>
        <source>encrypted files</source>
        <translation>Encrypted files</translation>
    </message>
    <message>
        <source>nothing selected to type</source>
        <translation>Nothing is selected, so no text was typed.</translation>
    </message>
    <message>
        <source>no previous application to type into</source>
        <translation>No other application has been active yet: switch to the one to type into, then back here.</translation>
    </message>
    <message>
        <source>application did not come to the front</source>
        <translation>The other application did not come to the front in time, so nothing was typed.</translation>
    </message>
    <message>
        <source>no browser running</source>
        <translation>No browser is running (Google Chrome, Firefox or Chromium), so nothing was typed.</translation>
    </message>
    <message>
        <source>unlock %1</source>
        <translation>Unlock %1</translation>
    </message>
    <message>
        <source>set a password for %1</source>
        <translation>Set a password for %1</translation>
    </message>
    <message>
        <source>lock</source>
        <translation>&amp;Lock</translation>
    </message>
    <message>
        <source>unlock</source>
        <translation>&amp;Unlock…</translation>
    </message>
    <message>
        <source>document locked</source>
        <translation>This document is locked. Its text is sealed under its password until you unlock it (File → Unlock…).</translation>
    </message>
    <message>
        <source>document could not be locked</source>
        <translation>The document could not be locked: its text could not be encrypted. It stays open.</translation>
    </message>
    <message>
        <source>new password</source>
        <translation>New password</translation>
    </message>
    <message>
        <source>view menu</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>type menu</source>
        <translation>T&amp;ype</translation>
    </message>
    <message>
        <source>open recent</source>
        <translation>Open &amp;Recent</translation>
    </message>
    <message>
        <source>keep recent list</source>
        <translation>&amp;Keep a List</translation>
    </message>
    <message>
        <source>clear recent list</source>
        <translation>&amp;Clear List</translation>
    </message>
    <message>
        <source>change password</source>
        <translation>C&amp;hange Password…</translation>
    </message>
    <message>
        <source>change the password of %1</source>
        <translation>Change the password of %1</translation>
    </message>
    <message>
        <source>compatible with older versions</source>
        <translation>Compatible with older versions (format 5)</translation>
    </message>
    <message>
        <source>find text</source>
        <translation>&amp;Find…</translation>
    </message>
    <message>
        <source>find next</source>
        <translation>Find &amp;Next</translation>
    </message>
    <message>
        <source>find previous</source>
        <translation>Find Pre&amp;vious</translation>
    </message>
    <message>
        <source>replace text</source>
        <translation>&amp;Replace…</translation>
    </message>
    <message>
        <source>go to line</source>
        <translation>&amp;Go to Line…</translation>
    </message>
    <message>
        <source>line number of %1</source>
        <translation>Line (1 to %1):</translation>
    </message>
    <message>
        <source>word wrap</source>
        <translation>&amp;Word Wrap</translation>
    </message>
    <message>
        <source>zoom in</source>
        <translation>Zoom &amp;In</translation>
    </message>
    <message>
        <source>zoom out</source>
        <translation>Zoom &amp;Out</translation>
    </message>
    <message>
        <source>reset zoom</source>
        <translation>&amp;Reset Zoom</translation>
    </message>
    <message>
        <source>choose font</source>
        <translation>&amp;Font…</translation>
    </message>
    <message>
        <source>line %1, column %2</source>
        <translation>Ln %1, Col %2</translation>
    </message>
    <message>
        <source>changed on disk</source>
        <translation>This document was changed by another program since it was opened or saved.</translation>
    </message>
    <message>
        <source>changed on disk detail</source>
        <translation>Saving here replaces those changes with yours. Save elsewhere to keep both.</translation>
    </message>
    <message>
        <source>overwrite</source>
        <translation>&amp;Overwrite</translation>
    </message>
    <message>
        <source>save elsewhere</source>
        <translation>Save &amp;Elsewhere…</translation>
    </message>
    <message>
        <source>replace existing %1</source>
        <translation>“%1” already exists. Replace it?</translation>
    </message>
    <message>
        <source>replace file</source>
        <translation>&amp;Replace</translation>
    </message>
    <message>
        <source>match case</source>
        <translation>Match &amp;case</translation>
    </message>
    <message>
        <source>whole words</source>
        <translation>&amp;Whole words</translation>
    </message>
    <message>
        <source>find placeholder</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>replace with</source>
        <translation>Replace with</translation>
    </message>
    <message>
        <source>close find bar</source>
        <translation>Close the find bar</translation>
    </message>
    <message>
        <source>replace once</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>replace all</source>
        <translation>Replace &amp;All</translation>
    </message>
    <message>
        <source>search wrapped</source>
        <translation>Search wrapped around the document.</translation>
    </message>
    <message>
        <source>not found</source>
        <translation>Not found.</translation>
    </message>
    <message>
        <source>replaced %1</source>
        <translation>Replaced %1.</translation>
    </message>
    <message>
        <source>written to %1</source>
        <translation>Written to %1</translation>
    </message>
    <message>
        <source>checking the password</source>
        <translation>Checking the password…</translation>
    </message>
    <message>
        <source>%1 percent, %2 seconds left</source>
        <translation>%1 % — about %2 s left</translation>
    </message>
    <message>
        <source>%1 to %2</source>
        <translation>%1 → %2</translation>
    </message>
    <message>
        <source>go to line title</source>
        <translation>Go to Line</translation>
    </message>
    <message>
        <source>desktop cannot pick the browser</source>
        <translation>This desktop does not let Veilnote pick the browser. Switch to the browser, come back, and use Type to App instead.</translation>
    </message>
    <message>
        <source>typing needs an X11 display</source>
        <translation>Typing into other applications needs an X11 display.</translation>
    </message>
    <message>
        <source>typing needs the Wayland compositor</source>
        <translation>Typing into other applications needs the Wayland compositor.</translation>
    </message>
    <message>
        <source>typing needs the XTEST extension</source>
        <translation>Typing into other applications needs the XTEST extension of the X server.</translation>
    </message>
    <message>
        <source>no way to type on this Wayland desktop</source>
        <translation>This Wayland desktop offers no way to type into other applications: neither a virtual keyboard (sway and other wlroots compositors) nor the remote desktop portal (KDE Plasma, GNOME).</translation>
    </message>
    <message>
        <source>desktop refused typing</source>
        <translation>The desktop did not let Veilnote type into other applications.</translation>
    </message>
    <message>
        <source>another application</source>
        <translation>another application</translation>
    </message>
    <message>
        <source>cannot type characters %1</source>
        <translation>Not on the keyboard layout: %1. Nothing was typed: the desktop types only the characters of the current layout.</translation>
    </message>
    <message>
        <source>modifier keys still held</source>
        <translation>Nothing was typed: a modifier key (Ctrl, Shift, Alt or Super) was still held. Let go of the shortcut&apos;s keys and type again.</translation>
    </message>
    <message>
        <source>typing allowed until quit</source>
        <translation>The desktop lets Veilnote type until Veilnote quits; after the next start it may ask again.</translation>
    </message>
    <message>
        <source>no password yet</source>
        <translation>This new document has no password, so nothing of it can be saved. File → Set Password… gives it one, and an empty page to write on.</translation>
    </message>
    <message>
        <source>set password menu</source>
        <translation>Set Password…</translation>
    </message>
    <message>
        <source>password changed on disk</source>
        <translation>Another program changed this document since it was opened or saved, and it no longer opens with this document&apos;s password: its password may have been changed.</translation>
    </message>
    <message>
        <source>password maybe changed on disk</source>
        <translation>Another program changed this document since it was opened or saved, and its password may have been changed with it: a locked document cannot tell.</translation>
    </message>
    <message>
        <source>password changed on disk detail</source>
        <translation>Saving over it under this document&apos;s password would bring back the password it had before. Save under the password the file has now, or keep this document&apos;s password only if that is what you want.</translation>
    </message>
    <message>
        <source>use its password</source>
        <translation>Use &amp;Its Password…</translation>
    </message>
    <message>
        <source>keep my password</source>
        <translation>&amp;Keep This Document&apos;s Password</translation>
    </message>
    <message>
        <source>password on disk</source>
        <translation>The password the file on disk has now:</translation>
    </message>
    <message>
        <source>not text</source>
        <translation>This file holds no text: it was encrypted from another kind of file. veilnote-cli decrypt gives that file back.</translation>
    </message>
    <message>
        <source>current password</source>
        <translation>Current password</translation>
    </message>
    <message>
        <source>choose file to encrypt</source>
        <translation>Choose a File to Encrypt</translation>
    </message>
    <message>
        <source>choose file to decrypt</source>
        <translation>Choose an Encrypted File to Decrypt</translation>
    </message>
    <message>
        <source>loading progress</source>
        <translation>Loading… %1 %</translation>
    </message>
    <message>
        <source>unsaved changes found</source>
        <translation>Unsaved changes from %1 were found.</translation>
    </message>
    <message>
        <source>unsaved changes detail</source>
        <translation>Veilnote kept them, encrypted under the password of %1, when it ended without saving them. Restore them, or discard them for good.</translation>
    </message>
    <message>
        <source>restore changes</source>
        <translation>&amp;Restore</translation>
    </message>
    <message>
        <source>discard changes</source>
        <translation>&amp;Discard</translation>
    </message>
    <message>
        <source>recovery failed</source>
        <translation>Unsaved changes could not be kept for recovery: %1</translation>
    </message>
    <message>
        <source>changed on disk bar</source>
        <translation>%1 was changed on disk by another program.</translation>
    </message>
    <message>
        <source>gone from disk</source>
        <translation>%1 is no longer on disk. Saving writes it again.</translation>
    </message>
    <message>
        <source>reload from disk</source>
        <translation>&amp;Reload</translation>
    </message>
    <message>
        <source>keep mine</source>
        <translation>&amp;Keep Mine</translation>
    </message>
    <message>
        <source>show password</source>
        <translation>Show the password</translation>
    </message>
    <message>
        <source>hide password</source>
        <translation>Hide the password</translation>
    </message>
    <message>
        <source>unlocking</source>
        <translation>Unlocking…</translation>
    </message>
    <message>
        <source>setting password</source>
        <translation>Setting the password…</translation>
    </message>
    <message>
        <source>costly key %1 GiB %2 s</source>
        <translation>This document asks for %1 GiB of memory and about %2 seconds to open. Open it anyway?</translation>
    </message>
    <message>
        <source>costly key detail</source>
        <translation>Documents Veilnote writes take 256 MiB and about a second to open. A file that asks far more, or more than this computer can give, may have been made to slow it down: open it only if you know where it comes from.</translation>
    </message>
    <message>
        <source>open anyway</source>
        <translation>&amp;Open Anyway</translation>
    </message>
    <message>
        <source>reload discards</source>
        <translation>Reload %1 from disk? Your unsaved changes to it are replaced by the file.</translation>
    </message>
    <message>
        <source>reload discards detail</source>
        <translation>Edit → Undo brings your changes back.</translation>
    </message>
    <message>
        <source>reload</source>
        <translation>&amp;Reload</translation>
    </message>
    <message>
        <source>checking file on disk</source>
        <translation>Checking the file on disk…</translation>
    </message>
    <message>
        <source>reloading</source>
        <translation>Reloading…</translation>
    </message>
    <message>
        <source>file not checked on disk</source>
        <translation>Another program changed this document since it was opened or saved, and the file could not be checked (it cannot be read, or its key would take far more than Veilnote&apos;s to make): its password may have been changed with it.</translation>
    </message>
    <message>
        <source>unsaved changes under another password %1</source>
        <translation>Unsaved changes from %1 were found, kept under another password than this document has now. The password they were kept under:</translation>
    </message>
    <message>
        <source>out of memory</source>
        <translation>There is not enough memory for this. Close other programs and try again.</translation>
    </message>
    <message>
        <source>document could not be encrypted</source>
        <translation>The data could not be encrypted; nothing was written.</translation>
    </message>
    <message>
        <source>%1 not a regular file</source>
        <translation>%1 is not a regular file</translation>
    </message>
    <message>
        <source>%1 does not exist</source>
        <translation>%1 does not exist</translation>
    </message>
    <message>
        <source>%1 read permission denied</source>
        <translation>%1 cannot be read: permission denied</translation>
    </message>
    <message>
        <source>%1 cannot be read</source>
        <translation>%1 cannot be read</translation>
    </message>
    <message>
        <source>%1 too large for editor</source>
        <translation>%1 is larger than the editor opens (256 MiB): veilnote-cli show prints it</translation>
    </message>
    <message>
        <source>%1 cannot be written</source>
        <translation>%1 cannot be written</translation>
    </message>
    <message>
        <source>%1 changed while read</source>
        <translation>%1 changed while it was read: what was written is not complete. Try again.</translation>
    </message>
    <message>
        <source>%1 exists already</source>
        <translation>%1 exists already.</translation>
    </message>
    <message>
        <source>right password damaged after %1 KiB</source>
        <translation>The password is right, but the file is damaged: only its first %1 KiB of text check out. Open a backup copy, if there is one.</translation>
    </message>
    <message>
        <source>%1 leads through another user&apos;s link</source>
        <translation>%1 leads through a symbolic link owned by another user, which is not followed</translation>
    </message>
    <message>
        <source>compatible with older versions detail</source>
        <translation>Readable by every version of Veilnote, but its key is quick to guess: use only with a long password.</translation>
    </message>
    <message>
        <source>repeat new password</source>
        <translation>Repeat the new password</translation>
    </message>
    <message>
        <source>password at next save</source>
        <translation>The new password takes effect when the document is next saved.</translation>
    </message>
    <message>
        <source>save button</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>discard button</source>
        <translation>&amp;Discard</translation>
    </message>
    <message>
        <source>cancel button</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>cli no terminal</source>
        <translation>no terminal to ask for the password on; use --password-file or --password-fd</translation>
    </message>
    <message>
        <source>cli costly key %1 %2 GiB %3 s</source>
        <translation>%1: its key asks for %2 GiB of memory and about %3 seconds to derive, far more than Veilnote writes; --allow-cost derives it anyway</translation>
    </message>
    <message>
        <source>cli %1 no such file</source>
        <translation>%1: no such file</translation>
    </message>
    <message>
        <source>cli %1 not a regular file</source>
        <translation>%1: not a regular file</translation>
    </message>
    <message>
        <source>cli %1 exists use force</source>
        <translation>%1 exists; use --force to replace it</translation>
    </message>
    <message>
        <source>cli %1 empty</source>
        <translation>%1: empty, not a container</translation>
    </message>
    <message>
        <source>cli %1 cut short %2 bytes version %3</source>
        <translation>%1: cut short: %2 bytes, too few for a container of version %3</translation>
    </message>
    <message>
        <source>cli standard output</source>
        <translation>standard output</translation>
    </message>
    <message>
        <source>cli %1 needs a descriptor number</source>
        <translation>%1 needs a descriptor number</translation>
    </message>
    <message>
        <source>cli %1 see help</source>
        <translation>%1 (see --help)</translation>
    </message>
    <message>
        <source>cli missing command</source>
        <translation>missing command (see --help)</translation>
    </message>
    <message>
        <source>cli expected a command and one file</source>
        <translation>expected a command and one file (see --help)</translation>
    </message>
    <message>
        <source>cli unknown command %1</source>
        <translation>unknown command &apos;%1&apos; (see --help)</translation>
    </message>
    <message>
        <source>cli password file or descriptor</source>
        <translation>give either --password-file or --password-fd, not both</translation>
    </message>
    <message>
        <source>cli new password file or descriptor</source>
        <translation>give either --new-password-file or --new-password-fd, not both</translation>
    </message>
    <message>
        <source>cli new password for passwd only</source>
        <translation>a new password is for passwd only</translation>
    </message>
    <message>
        <source>cli %1 writes no output</source>
        <translation>%1 writes no output file; -o does not apply</translation>
    </message>
    <message>
        <source>cli format for encrypt and passwd only</source>
        <translation>--format is for encrypt and passwd only</translation>
    </message>
    <message>
        <source>cli format is 5 or 6</source>
        <translation>--format is 5 or 6</translation>
    </message>
    <message>
        <source>cli allow cost for reading only</source>
        <translation>--allow-cost is for decrypt, show and passwd only</translation>
    </message>
    <message>
        <source>cli info reads no password</source>
        <translation>info reads no password and writes no output file</translation>
    </message>
    <message>
        <source>cli %1 password holds NUL</source>
        <translation>%1: the password holds a NUL byte</translation>
    </message>
    <message>
        <source>cli %1 password not UTF-8</source>
        <translation>%1: the password is not UTF-8 text</translation>
    </message>
    <message>
        <source>cli %1 password longer than %2 MiB</source>
        <translation>%1: the password is longer than %2 MiB</translation>
    </message>
    <message>
        <source>cli terminal</source>
        <translation>terminal</translation>
    </message>
    <message>
        <source>cli descriptor %1</source>
        <translation>descriptor %1</translation>
    </message>
    <message>
        <source>%1 is a link to nothing</source>
        <translation>%1 is a symbolic link that leads nowhere; no file is made through it</translation>
    </message>
    <message>
        <source>%1 replaced while opened</source>
        <translation>%1 was replaced while it was opened; nothing was written</translation>
    </message>
    <message>
        <source>%1 not a private folder of the user&apos;s own</source>
        <translation>%1 is not a private folder of your own, so nothing is kept there</translation>
    </message>
    <message>
        <source>keys may have repeated</source>
        <translation>The desktop was slow to take the keys; a key may have been repeated. Check what was typed.</translation>
    </message>
    <message>
        <source>original format document</source>
        <translation>This document uses the original format, whose key is quick to guess.</translation>
    </message>
    <message>
        <source>original format file</source>
        <translation>This file uses the original format, whose key is quick to guess.</translation>
    </message>
    <message>
        <source>upgrade to format 6</source>
        <translation>&amp;Upgrade to Format 6</translation>
    </message>
    <message>
        <source>not now</source>
        <translation>&amp;Not Now</translation>
    </message>
    <message>
        <source>upgrading format</source>
        <translation>Upgrading to format 6…</translation>
    </message>
    <message>
        <source>format 6 at next save</source>
        <translation>The document is written in format 6 from its next save.</translation>
    </message>
    <message>
        <source>about a second</source>
        <translation>about a second</translation>
    </message>
    <message>
        <source>about %1 seconds</source>
        <translation>about %1 seconds</translation>
    </message>
    <message>
        <source>about a minute</source>
        <translation>about a minute</translation>
    </message>
    <message>
        <source>about %1 minutes</source>
        <translation>about %1 minutes</translation>
    </message>
    <message>
        <source>about an hour</source>
        <translation>about an hour</translation>
    </message>
    <message>
        <source>about %1 hours</source>
        <translation>about %1 hours</translation>
    </message>
    <message>
        <source>about a day</source>
        <translation>about a day</translation>
    </message>
    <message>
        <source>about %1 days</source>
        <translation>about %1 days</translation>
    </message>
    <message>
        <source>about a month</source>
        <translation>about a month</translation>
    </message>
    <message>
        <source>about %1 months</source>
        <translation>about %1 months</translation>
    </message>
    <message>
        <source>about a year</source>
        <translation>about a year</translation>
    </message>
    <message>
        <source>about %1 years</source>
        <translation>about %1 years</translation>
    </message>
    <message>
        <source>less than a second</source>
        <translation>less than a second</translation>
    </message>
    <message>
        <source>more than a million years</source>
        <translation>more than a million years</translation>
    </message>
    <message>
        <source>strength top ten</source>
        <translation>This is a top-10 common password.</translation>
    </message>
    <message>
        <source>strength top hundred</source>
        <translation>This is a top-100 common password.</translation>
    </message>
    <message>
        <source>strength common password</source>
        <translation>This is a common password, or very close to one.</translation>
    </message>
    <message>
        <source>strength keyboard pattern</source>
        <translation>Keys next to each other on the keyboard are among the first things tried.</translation>
    </message>
    <message>
        <source>strength repeats</source>
        <translation>Repeated characters and words are quickly guessed.</translation>
    </message>
    <message>
        <source>strength sequence</source>
        <translation>Runs such as abc or 4321 are quickly guessed.</translation>
    </message>
    <message>
        <source>strength dates</source>
        <translation>Dates and years are quickly guessed.</translation>
    </message>
    <message>
        <source>guessed in %1 by a graphics card</source>
        <translation>One graphics card could guess it in %1.</translation>
    </message>
    <message>
        <source>cli weak password %1</source>
        <translation>weak password: it could be guessed in %1.</translation>
    </message>
    <message>
        <source>cli password of %1</source>
        <translation>Password of %1</translation>
    </message>
    <message>
        <source>cli diff takes two documents</source>
        <translation>diff takes two documents, OLD and NEW (see --help)</translation>
    </message>
    <message>
        <source>cli merge takes three documents</source>
        <translation>merge takes three documents, BASE, MINE and THEIRS (see --help)</translation>
    </message>
    <message>
        <source>cli merge writes over mine</source>
        <translation>merge writes its result over MINE; -o does not apply</translation>
    </message>
    <message>
        <source>cli %1 too large to compare</source>
        <translation>%1 is larger than diff and merge take (256 MiB, what the editor opens)</translation>
    </message>
    <message>
        <source>cli %1 no conflict copies</source>
        <translation>%1: no conflict copies found</translation>
    </message>
    <message>
        <source>cli conflicts only lists</source>
        <translation>conflicts only lists: it reads no password and writes no output file</translation>
    </message>
    <message>
        <source>merge versions</source>
        <translation>Merge Versions</translation>
    </message>
    <message>
        <source>compare versions</source>
        <translation>Compare Versions</translation>
    </message>
    <message>
        <source>this document</source>
        <translation>This document</translation>
    </message>
    <message>
        <source>comparing versions</source>
        <translation>Comparing…</translation>
    </message>
    <message>
        <source>differences list</source>
        <translation>&amp;Differences</translation>
    </message>
    <message>
        <source>line %1 changed here</source>
        <translation>Line %1, changed here</translation>
    </message>
    <message>
        <source>line %1 changed there</source>
        <translation>Line %1, changed there</translation>
    </message>
    <message>
        <source>line %1 changed on both</source>
        <translation>Line %1, changed on both sides</translation>
    </message>
    <message>
        <source>line %1 differs</source>
        <translation>Line %1, different</translation>
    </message>
    <message>
        <source>hunk %1 as %2</source>
        <translation>%1 — %2</translation>
    </message>
    <message>
        <source>undecided</source>
        <translation>not decided yet</translation>
    </message>
    <message>
        <source>mine taken</source>
        <translation>mine taken</translation>
    </message>
    <message>
        <source>theirs taken</source>
        <translation>theirs taken</translation>
    </message>
    <message>
        <source>both taken</source>
        <translation>both taken</translation>
    </message>
    <message>
        <source>edited by hand</source>
        <translation>edited</translation>
    </message>
    <message>
        <source>taken %1 from mine %2 from theirs</source>
        <translation>Taken without asking: %1 from this document, %2 from the other.</translation>
    </message>
    <message>
        <source>no common ancestor</source>
        <translation>There is no earlier version both come from, so which side changed what cannot be told: every difference is a clash.</translation>
    </message>
    <message>
        <source>clashes left %1 of %2</source>
        <translation>Clashes left to decide: %1 of %2.</translation>
    </message>
    <message>
        <source>clashes decided</source>
        <translation>Every clash is decided.</translation>
    </message>
    <message>
        <source>no clashes</source>
        <translation>Nothing clashes.</translation>
    </message>
    <message>
        <source>differences count %1</source>
        <translation>Stretches that differ: %1.</translation>
    </message>
    <message>
        <source>same text</source>
        <translation>Both versions hold the same text.</translation>
    </message>
    <message>
        <source>lines shown in part</source>
        <translation>These lines are long: only their beginning is shown.</translation>
    </message>
    <message>
        <source>result too long</source>
        <translation>Too long to edit here: take a side, and edit the document once merged.</translation>
    </message>
    <message>
        <source>merge result</source>
        <translation>&amp;Result</translation>
    </message>
    <message>
        <source>merge result placeholder</source>
        <translation>Take a side, or write what this stretch becomes.</translation>
    </message>
    <message>
        <source>take mine</source>
        <translation>Take &amp;Mine</translation>
    </message>
    <message>
        <source>take theirs</source>
        <translation>Take &amp;Theirs</translation>
    </message>
    <message>
        <source>take both</source>
        <translation>Take &amp;Both</translation>
    </message>
    <message>
        <source>next clash</source>
        <translation>&amp;Next Clash</translation>
    </message>
    <message>
        <source>previous clash</source>
        <translation>&amp;Previous Clash</translation>
    </message>
    <message>
        <source>next difference</source>
        <translation>&amp;Next Difference</translation>
    </message>
    <message>
        <source>previous difference</source>
        <translation>&amp;Previous Difference</translation>
    </message>
    <message>
        <source>%1 with shortcut %2</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>merge button</source>
        <translation>Mer&amp;ge</translation>
    </message>
    <message>
        <source>remove the copy</source>
        <translation>&amp;Remove the Copy</translation>
    </message>
    <message>
        <source>saved versions of %1</source>
        <translation>Saved Versions of %1</translation>
    </message>
    <message>
        <source>saved versions list</source>
        <translation>&amp;Saved versions</translation>
    </message>
    <message>
        <source>version kept %1 size %2</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>looking for versions</source>
        <translation>Looking for saved versions…</translation>
    </message>
    <message>
        <source>no saved versions</source>
        <translation>No versions of this document are kept yet: each save keeps the one it replaces.</translation>
    </message>
    <message>
        <source>opening version</source>
        <translation>Opening this version…</translation>
    </message>
    <message>
        <source>version text</source>
        <translation>Text of the chosen version</translation>
    </message>
    <message>
        <source>version shown in part</source>
        <translation>This version is long: only its beginning is shown here. Restore and Compare take all of it.</translation>
    </message>
    <message>
        <source>version not opened %1</source>
        <translation>This version could not be opened. %1</translation>
    </message>
    <message>
        <source>version password title</source>
        <translation>Open a Saved Version</translation>
    </message>
    <message>
        <source>version of %1 kept %2 other password</source>
        <translation>The version of %1 saved %2 does not open with the document&apos;s password. Enter the password it was saved with.</translation>
    </message>
    <message>
        <source>version needs its password</source>
        <translation>This version was saved under another password.</translation>
    </message>
    <message>
        <source>enter its password</source>
        <translation>Enter Its &amp;Password…</translation>
    </message>
    <message>
        <source>compare with current</source>
        <translation>Co&amp;mpare with Current…</translation>
    </message>
    <message>
        <source>restore version</source>
        <translation>&amp;Restore This Version</translation>
    </message>
    <message>
        <source>version saved %1</source>
        <translation>Saved %1</translation>
    </message>
    <message>
        <source>current text</source>
        <translation>The current text</translation>
    </message>
    <message>
        <source>compare with disk</source>
        <translation>Compare…</translation>
    </message>
    <message>
        <source>version on disk</source>
        <translation>On disk</translation>
    </message>
    <message>
        <source>conflict copy %1 %2</source>
        <translation>Another copy of this document was saved elsewhere at the same time (a sync conflict): %1, %2.</translation>
    </message>
    <message>
        <source>compare and merge</source>
        <translation>Compare and Merge…</translation>
    </message>
    <message>
        <source>conflict later</source>
        <translation>Later</translation>
    </message>
    <message>
        <source>copy password %1</source>
        <translation>The copy %1 does not open with this document's password. Enter the password it was saved with:</translation>
    </message>
    <message>
        <source>merged copy goes on save %1</source>
        <translation>Merged with %1. Once the document is saved, the copy goes to the trash.</translation>
    </message>
    <message>
        <source>copy trashed %1</source>
        <translation>The copy %1 was moved to the trash.</translation>
    </message>
    <message>
        <source>copy not trashed %1</source>
        <translation>The copy %1 could not be moved to the trash, so it stays beside the document.</translation>
    </message>
    <message>
        <source>copy changed since merge %1</source>
        <translation>The copy %1 changed after it was merged, so it stays beside the document.</translation>
    </message>
    <message>
        <source>version not kept %1</source>
        <translation>The version this save replaced could not be kept in the history: %1</translation>
    </message>
    <message>
        <source>keeping version</source>
        <translation>Keeping the version this save replaces…</translation>
    </message>
    <message>
        <source>history menu</source>
        <translation>Histor&amp;y…</translation>
    </message>
    <message>
        <source>version restored</source>
        <translation>The saved version is in place of the text; Undo takes it back.</translation>
    </message>
</context>
</TS>
