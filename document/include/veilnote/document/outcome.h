// How a job on a container ends, in the words every surface shares: the document layer, the
// file tool, its password window and the command line, whose exit statuses are here too.
// decrypt_outcomes.h says what each outcome becomes on each surface. Header only: the command
// line's input checks use the exit statuses without the rest of the document layer.
#pragma once

namespace veilnote {

struct Outcome {
    enum Kind {
        written,          // the output is complete
        wrongPassword,    // decrypt status 1
        versionTooOld,    // decrypt status 2
        versionTooNew,    // decrypt status 3
        damaged,          // decrypt status 4: the engine rejected the container
        dataDamaged,      // decrypt status 5: the password is right, the data after it damaged
        notText,          // a document whose payload is not UTF-8 text
        outOfMemory,      // a result too large for the memory left
        encryptionFailed, // the engine failed while encrypting
        inputUnreadable,  // missing, unreadable, or not a regular file
        inputChanged,     // the input changed between the check and the writing pass
        outputUnwritable, // the output could not be created, written or completed
        outputExists,     // something is at the output path and replacing was not allowed
        outputIsInput,    // the output would replace the input
        costlyKey,        // the key asks for more memory or time than is derived unasked
        cancelled,
    };
};

// How veilnote-cli ends (sysexits.h's numbers where one fits).
enum ExitCode {
    exitOk = 0,
    // A wrong password and a damaged container end alike: telling a padding error from a digest
    // mismatch would let anyone who can run the tool on a crafted file decrypt it piece by piece.
    exitWrongPassword = 1,
    // diff and merge end as diff(1) and git's merge drivers do, 1 saying that the texts differ
    // or that clashes remain, and so end with exitCompareWrongPassword where the other commands
    // end with exitWrongPassword: above 1 is trouble, there as for diff(1).
    exitDifferent = 1,
    exitTooOld = 2,
    exitTooNew = 3,
    exitDataDamaged = 4,
    exitNotText = 5,
    exitCostlyKey = 6,
    exitCompareWrongPassword = 7,
    exitUsage = 64,
    exitPassword = 65,
    exitNoInput = 66,
    exitCannotCreate = 73,
    exitIoError = 74,
    // conflicts found no conflict copy: an answer, not a failure, and none of the others'.
    exitNoConflictCopies = 10,
};

} // namespace veilnote
