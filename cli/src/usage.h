// The manual of veilnote-cli: printed by --help, and made into its manual page at build time
// (tools/manual_page.cpp). The exit statuses are the numbers of outcome.h, each with its meaning
// here once.
#pragma once

#include "veilnote/document/outcome.h"

#include <cstdio>
#include <string>

namespace veilnote::cli {

// The manual up to the exit statuses, kept apart from the rest so that usageText can put the table
// between the two. It is a raw string: backslashes such as \t are printed as written, and a
// closing parenthesis directly followed by a double quote would end it early. The text starts
// right after the opening parenthesis, so no blank line comes first, and its empty last line
// separates the next heading. Commands and options are prose here, so a change in parseArguments
// needs a matching change by hand, as do the statuses 0, 1 and 7 named in the text.
inline constexpr const char* usageBeforeExitStatus = R"(NAME
    veilnote-cli - encrypt and decrypt files, and read, compare and merge Veilnote
    documents

SYNOPSIS
    veilnote-cli [OPTIONS] encrypt FILE
    veilnote-cli [OPTIONS] decrypt FILE.sdat
    veilnote-cli [OPTIONS] show DOCUMENT
    veilnote-cli [OPTIONS] passwd DOCUMENT
    veilnote-cli [OPTIONS] diff OLD NEW
    veilnote-cli [OPTIONS] merge BASE MINE THEIRS
    veilnote-cli info FILE
    veilnote-cli conflicts DIR|DOCUMENT
    veilnote-cli --help | --version

DESCRIPTION
    The command-line side of Veilnote's file encryption tool. Files are written in
    the same container format as the editor's Tools menu, so either side opens what
    the other wrote.

    Only a program that holds the password can compare two versions of a document,
    so diff and merge do it for synced folders and version control; git calls them
    as its text conversion and merge driver (see EXAMPLES).

COMMANDS
    encrypt FILE
        Encrypts FILE into FILE.sdat beside it (report.pdf -> report.pdf.sdat).
        The password is asked twice. The container is of format 6, the
        stronger one, unless --format 5 asks for the original format.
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
    diff OLD NEW
        Prints the difference of two documents' texts to standard output as
        diff -u does: the lines that changed with 3 lines of context around
        them, in hunks under "---" and "+++" lines naming the documents. A
        line is its characters up to its line feed: a carriage return counts
        as a character, and a last line without its line feed is shown so. The
        exit status is 0 when the texts are the same, 1 when they differ. diff
        and merge take documents of up to 256 MiB, as the editor opens.
    merge BASE MINE THEIRS
        Merges the changes from BASE to THEIRS into MINE, as git's merge
        drivers are called (%O %A %B). Changes of one side only are taken;
        changes of both sides to the same or adjacent lines clash unless both
        made the same change. MINE is replaced in one step by the result, in
        its own format and under its own password (format 6 keeps its key and
        salt, as a save in the editor does); nothing is written when MINE holds
        the result already. Clashes that remain are marked in the text, each
        between lines "<<<<<<< mine", "=======" and ">>>>>>> theirs" as git
        marks them, and the exit status is 1; MINE is then still a document
        that opens with its password, to be resolved in the editor. An empty
        BASE file (git gives one when the document has no common ancestor)
        means that there is none: every difference between MINE and THEIRS
        clashes.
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
        Reads the password from the first line of PATH (diff and merge: one
        more line for each document the passwords before did not open).
    --password-fd N
        Reads the password from the next line of the open file descriptor N
        (0 for standard input); diff and merge read on as the file does.
    --new-password-file PATH, --new-password-fd N
        passwd only: the new password, from the first line of PATH or the next
        line of N. Both passwords may come from one descriptor, the current
        one on the first line and the new one on the second.
    --format N
        encrypt and passwd: 5 or 6 (encrypt's default is 6; passwd keeps the
        document's own), so passwd --format 6 upgrades a document in place and
        --format 5 takes it back. Format 6 makes the key with Argon2id (256 MiB
        of memory, 3 passes, 4 lanes), which makes guessing passwords far
        slower, and authenticates the data in 64 KiB chunks. It opens only in
        this version of Veilnote and later; older ones refuse it as written by
        a newer version. The original format's key is quick to guess: it is
        made with PBKDF2-HMAC-SHA1 at 1000 rounds, fixed by the format, so one
        graphics card tries tens of millions of passwords a second. Use
        --format 5 only where an older version of Veilnote must open the file,
        and then with a long password.
    --allow-cost
        decrypt, show, passwd, diff and merge: derives the key of a format 6 file also when
        its header asks for more than 1 GiB of memory, more than 12 passes, or
        more memory than the machine has available. Veilnote never writes such
        a file; one that another user placed could take minutes and most of
        the memory to open, so without this option it is refused before the
        password is asked for; diff and merge judge each document so.
    -h, --help
        Prints this text.
    -v, --version
        Prints the version.

PASSWORD
    Without --password-file or --password-fd the password is asked on the
    terminal, without echo. It is never taken from an argument or from the
    environment, where other users and logs could see it. A password is text:
    input that holds a NUL byte or is not UTF-8 is refused, never altered.

    encrypt and passwd estimate how long one graphics card would take to
    guess the new password, under the key of the format it is written in.
    When that is less than a day they say so on standard error, as in
    "veilnote-cli: weak password: it could be guessed in about 2 minutes.",
    and use the password all the same.

    diff and merge open several documents, usually under one password: it is
    asked once and tried on each of them. For a document it does not open, one
    more password is asked on the terminal by the document's name, or read from
    the next line of the password file or descriptor, and every password given
    so far is tried on the documents after it. A document that none of them
    opens ends the command (status 7), and nothing is written.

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
    // Printed as its number through a cast to int, so a renumbered ExitCode changes the table by
    // itself, though not the statuses written out in the prose above.
    ExitCode code;
    // A NUL-terminated text without indentation of its own and without a line break at the end:
    // usageText indents each continuation and closes the row itself. A trailing "\n" here would
    // print an extra line of nothing but spaces, and spaces after a "\n" would push that line out
    // of its column.
    const char* meaning;
};
// The rows are printed in the order they stand, without sorting and without a check for missing or
// repeated codes, so a new status appears in the manual only once it has a row here. The array
// takes its length from its rows and the loop in usageText runs over all of them, so adding one
// needs no other change. A meaning that differs by command has to say so in its own row, as the
// first failure row does: the same status is a wrong password for decrypt but differing texts for
// diff.
inline constexpr ExitStatusMeaning exitStatusMeanings[] = {
    {exitOk, "success"},
    {exitWrongPassword, "wrong password or damaged file (format 5 cannot tell the two apart,\n"
                        "nor can format 6 when its header is damaged); diff and merge\n"
                        "instead: the texts differ, or clashes remain (marked in MINE), as\n"
                        "diff(1) and git's merge drivers end"},
    {exitTooOld, "the file was written by an older version and cannot be read"},
    {exitTooNew, "the file is not a container, or was written by a newer version"},
    {exitDataDamaged, "format 6: the password is right, but the file is damaged or cut short"},
    {exitNotText, "the document holds no text"},
    {exitCostlyKey, "the key asks for more memory or time than is derived without\n"
                    "--allow-cost"},
    {exitCompareWrongPassword, "diff and merge: wrong password or damaged file, as 1 for the\n"
                               "other commands (so that for diff and merge, as for diff(1),\n"
                               "every status above 1 is trouble)"},
    {exitNoConflictCopies, "conflicts: no conflict copy was found"},
    {exitUsage, "usage error: unknown option, missing or extra argument"},
    {exitPassword, "unusable password: empty when encrypting, the two entries differ, or\n"
                   "not text (a NUL byte, not UTF-8)"},
    {exitNoInput, "the input is missing, unreadable or not a regular file (or, for diff and\n"
                  "merge, larger than they take)"},
    {exitCannotCreate, "the output exists (see --force), would replace the input, or cannot be\n"
                       "created or written"},
    {exitIoError, "encryption failed, or the input changed while it was read"},
};

// The manual from the examples to its end. It starts directly with its heading, because usageText
// adds the blank line before it. As a raw string it shows the \n in the printf example as two
// characters, which the shell's printf then turns into the line breaks between the two passwords.
// The examples have to stay valid for parseArguments: --format stands with encrypt, the new
// password with passwd, and git's %O %A %B fill the three documents of merge, which together with
// the command make the four positional arguments it asks for.
inline constexpr const char* usageAfterExitStatus = R"(EXAMPLES
    veilnote-cli encrypt report.pdf
    veilnote-cli --format 5 encrypt report.pdf
    veilnote-cli --password-fd 3 decrypt report.pdf.sdat 3< secret.txt
    veilnote-cli show notes.vnote | less
    veilnote-cli conflicts ~/Sync
    printf '%s\n%s\n' "$old" "$new" | veilnote-cli --password-fd 0 --new-password-fd 0 passwd notes.vnote
    veilnote-cli diff notes-laptop.vnote notes.vnote | less
    veilnote-cli merge base.vnote notes.vnote notes-phone.vnote

    Documents in git, with the password in ~/.veilnote-password (mode 600):
    echo '*.vnote diff=veilnote merge=veilnote' >> .gitattributes
    git config diff.veilnote.textconv "veilnote-cli show --password-file ~/.veilnote-password"
    git config merge.veilnote.name "Veilnote documents"
    git config merge.veilnote.driver "veilnote-cli merge --password-file ~/.veilnote-password %O %A %B"

SEE ALSO
    veilnote(1)
)";

// The whole manual.
inline std::string usageText() {
    // Starts as a copy of the first part; the table and the last part are appended to it, so each
    // call builds the whole manual anew.
    std::string text = usageBeforeExitStatus;
    // The heading stands at the left edge like those in the two raw strings, and needs no line
    // break before it because the first part ends with an empty line.
    text += "EXIT STATUS\n";
    for (const ExitStatusMeaning& row : exitStatusMeanings) {
        // Room for any non-negative int: four spaces, up to ten digits, one space and the NUL make
        // 16. snprintf would cut anything longer instead of writing past the end.
        char number[16];
        // Left-aligns the number in four columns, so codes of one to four digits give a prefix of
        // nine characters: 5 becomes four spaces, "5", three spaces of padding and one more space.
        // A five-digit code would shift its first line by one column against the continuation
        // lines.
        std::snprintf(number, sizeof number, "    %-4d ", static_cast<int>(row.code));
        text += number;
        for (const char* c = row.meaning; *c != '\0'; ++c) {
            // The character goes in before the test below, so a line break is already written when
            // the indentation follows it.
            text += *c;
            if (*c == '\n') {
                // Nine spaces, the same width as the number prefix, so continuation lines start
                // under the first line's text: "derived without\n--allow-cost" puts --allow-cost
                // right below the start of its meaning. Changing the format string above means
                // changing this as well.
                text += "         ";
            }
        }
        // Closes the row, which is why the meanings carry no line break at their end.
        text += '\n';
    }
    // Leaves one empty line after the last row, since that row has already ended its own line.
    text += '\n';
    // Appended as plain text, never used as a format string, so the percent signs of the printf
    // and git examples come out unchanged.
    text += usageAfterExitStatus;
    return text;
}

} // namespace veilnote::cli
