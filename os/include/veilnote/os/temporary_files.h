// The temporary files that stand beside an output while it is written (where the file system
// has no unnamed ones, and for the moment a replacement takes its name) are removed when a
// signal ends the program, before it ends: only SIGKILL can leave one.
#pragma once

struct termios;

namespace veilnote::os {

// Installs the handlers for every signal whose default action ends the program (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGALRM, SIGXFSZ and the rest); a signal the
// program was told to ignore stays ignored. Each ends the program as it would have, after
// removing the temporaries. Called once, at the start of every program that writes outputs.
void removeTemporariesOnSignals();

// For a program that has something to keep before it ends (the editor's recovery copies of
// unsaved edits): once called, SIGINT, SIGTERM or SIGHUP is written as one byte to `notifyFd`
// (a pipe or socket the program's event loop watches) instead of ending the program at once.
// The program keeps what it must and then calls endAsSignalled. Should it not do so within
// `graceSeconds` (SIGALRM), or should the same signal come again (a second Ctrl+C), the program
// ends at once, its temporaries removed, as removeTemporariesOnSignals would have it; another
// of the three meanwhile (systemd's SIGHUP right after its SIGTERM) changes nothing.
void deferEndingSignals(int notifyFd, unsigned graceSeconds);
[[noreturn]] void endAsSignalled(int signalNumber);

// A terminal whose settings the program changed for a moment (echo off while a password is
// typed): `settings` are put back should a signal end the program meanwhile. One at a time, until
// forgetTerminal.
void restoreTerminalOnSignals(int ttyFd, const struct termios& settings);
void forgetTerminal();

// A temporary file named `name` in the folder `folderFd` (which stays open meanwhile), to be
// removed should a signal end the program: the returned token ends that (-1 when too many are
// being written at once; the file is then not removed by a signal).
int registerTemporary(int folderFd, const char* name);
void unregisterTemporary(int token);

} // namespace veilnote::os
