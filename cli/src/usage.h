// The manual of veilnote-cli: printed by --help, and made into its manual page at build time
// (tools/manual_page.cpp). The exit statuses are the numbers of outcome.h, each with its meaning
// here once.
#pragma once

#include "veilnote/document/outcome.h"

#include <cstdio>
#include <string>

namespace veilnote::cli {

inline constexpr const char* usageBeforeExitStatus = R"(NAME
    veilnote-cli - encrypt and decrypt files, and read Veilnote documents

SYNOPSIS
    veilnote-cli [OPTIONS] encrypt FILE
    veilnote-cli [OPTIONS] decrypt FILE.sdat
    veilnote-cli [OPTIONS] show DOCUMENT
    veilnote-cli [OPTIONS] passwd DOCUMENT
    veilnote-cli info FILE
    veilnote-cli conflicts DIR|DOCUMENT
    veilnote-cli --help | --version

DESCRIPTION
    The command-line side of Veilnote's file encryption tool. Files are written in
    the same container format as the editor's Tools menu, so either side opens what
    the other wrote.

COMMANDS
    encrypt FILE
        Encrypts FILE into FILE.sdat beside it (report.pdf -> report.pdf.sdat).
        The password is asked twice. With --format 6 the container is of the
        stronger format.
    decrypt FILE.sdat
        Decrypts a container back into the file it came from, named without its
        last extension (archive.tar.sdat -> archive.tar).
    show DOCUMENT
        Prints the text of a Veilnote document (.vnote) to standard output.
    passwd DOCUMENT
        Writes a document under a new password, in place and in one step. The
        current password comes as for the other commands; the new one is asked
        twice, or read with --new-password-file or --new-password-fd. The
        document keeps its format unless --format says another.
    info FILE
        Prints what a container's header says, without asking for its
        password: its version and, for format 6, how its key is made.
    conflicts DIR|DOCUMENT
        Lists the conflict copies that Syncthing, Nextcloud, Dropbox or Seafile
        made of the documents (.vnote) in DIR, or of DOCUMENT, when two machines
        changed one while apart. One line for each copy: the document, the copy,
        the sync engine and the date (and time) the copy's name gives, separated
        by tabs; a tab, a newline or a backslash in a name is written as \t, \n
        or \\. Only your own regular files are listed, never one reached through
        another user's link. Reads no password.

OPTIONS
    -o, --output PATH
        Writes the result to PATH instead of the default name.
    -f, --force
        Replaces an existing output file. Without it an existing file is kept and
        the command fails, also when the file appears while the command runs.
    --password-file PATH
        Reads the password from the first line of PATH.
    --password-fd N
        Reads the password from the next line of the open file descriptor N
        (0 for standard input).
    --new-password-file PATH, --new-password-fd N
        passwd only: the new password, from the first line of PATH or the next
        line of N. Both passwords may come from one descriptor, the current
        one on the first line and the new one on the second.
    --format N
        encrypt and passwd: 5 or 6 (encrypt's default is 5; passwd keeps the
        document's own), so passwd --format 6 upgrades a document in place and
        --format 5 takes it back. Format 6 makes the key with Argon2id (256 MiB
        of memory, 3 passes, 4 lanes), which makes guessing passwords far
        slower, and authenticates the data in 64 KiB chunks. It opens only in
        this version of Veilnote and later; older ones refuse it as written by
        a newer version.
    --allow-cost
        decrypt, show and passwd: derives the key of a format 6 file also when
        its header asks for more than 1 GiB of memory, more than 12 passes, or
        more memory than the machine has available. Veilnote never writes such
        a file; one that another user placed could take minutes and most of
        the memory to open, so without this option it is refused before the
        password is asked for.
    -h, --help
        Prints this text.
    -v, --version
        Prints the version.

PASSWORD
    Without --password-file or --password-fd the password is asked on the
    terminal, without echo. It is never taken from an argument or from the
    environment, where other users and logs could see it. A password is text:
    input that holds a NUL byte or is not UTF-8 is refused, never altered.

OUTPUT
    The output appears only when the whole operation has succeeded; a failed or
    interrupted run leaves no partial file and never touches an existing one.
    Decrypting to a pipe or a device (-o /dev/stdout), and show, check the whole
    container first and write only when it has checked out; a format 6
    container goes to a pipe in one pass, each 64 KiB chunk once it has checked
    out, so a damaged one may have let out the chunks before the damage (and
    the exit status says it is damaged). Memory use does not grow with the size
    of the file.

    A symbolic link at the output path is followed only when it belongs to you
    (or to root); one planted by another user, or one that leads nowhere, is
    refused. The program writes no core dump, and other processes of the same
    user cannot read its memory.

)";

// What each exit status means; a line break goes before a continuation, indented to the text.
struct ExitStatusMeaning {
    ExitCode code;
    const char* meaning;
};
inline constexpr ExitStatusMeaning exitStatusMeanings[] = {
    {exitOk, "success"},
    {exitWrongPassword, "wrong password or damaged file (format 5 cannot tell the two apart,\n"
                        "nor can format 6 when its header is damaged)"},
    {exitTooOld, "the file was written by an older version and cannot be read"},
    {exitTooNew, "the file is not a container, or was written by a newer version"},
    {exitDataDamaged, "format 6: the password is right, but the file is damaged or cut short"},
    {exitNotText, "the document holds no text"},
    {exitCostlyKey, "the key asks for more memory or time than is derived without\n"
                    "--allow-cost"},
    {exitNoConflictCopies, "conflicts: no conflict copy was found"},
    {exitUsage, "usage error: unknown option, missing or extra argument"},
    {exitPassword, "unusable password: empty when encrypting, the two entries differ, or\n"
                   "not text (a NUL byte, not UTF-8)"},
    {exitNoInput, "the input is missing, unreadable or not a regular file"},
    {exitCannotCreate, "the output exists (see --force), would replace the input, or cannot be\n"
                       "created or written"},
    {exitIoError, "encryption failed, or the input changed while it was read"},
};

inline constexpr const char* usageAfterExitStatus = R"(EXAMPLES
    veilnote-cli encrypt report.pdf
    veilnote-cli --format 6 encrypt report.pdf
    veilnote-cli --password-fd 3 decrypt report.pdf.sdat 3< secret.txt
    veilnote-cli show notes.vnote | less
    veilnote-cli conflicts ~/Sync
    printf '%s\n%s\n' "$old" "$new" | veilnote-cli --password-fd 0 --new-password-fd 0 passwd notes.vnote

SEE ALSO
    veilnote(1)
)";

// The whole manual.
inline std::string usageText() {
    std::string text = usageBeforeExitStatus;
    text += "EXIT STATUS\n";
    for (const ExitStatusMeaning& row : exitStatusMeanings) {
        char number[16];
        std::snprintf(number, sizeof number, "    %-4d ", static_cast<int>(row.code));
        text += number;
        for (const char* c = row.meaning; *c != '\0'; ++c) {
            text += *c;
            if (*c == '\n') {
                text += "         ";
            }
        }
        text += '\n';
    }
    text += '\n';
    text += usageAfterExitStatus;
    return text;
}

} // namespace veilnote::cli
