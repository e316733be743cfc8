// How a job on a container ends, in the words every surface shares: the document layer, the
// file tool, its password window and the command line. decrypt_outcomes.h says what each one
// becomes on each surface.
#pragma once

namespace veilnote {

struct Outcome {
    enum Kind {
        written,          // the output is complete
        wrongPassword,    // decrypt status 1
        versionTooOld,    // decrypt status 2
        versionTooNew,    // decrypt status 3
        damaged,          // decrypt status 4: the engine rejected the container
        notText,          // a document whose payload is not UTF-8 text
        encryptionFailed, // the engine failed while encrypting
        inputUnreadable,  // missing, unreadable, or not a regular file
        inputChanged,     // the input changed between the check and the writing pass
        outputUnwritable, // the output could not be created, written or completed
        outputExists,     // something is at the output path and replacing was not allowed
        outputIsInput,    // the output would replace the input
        cancelled,
    };
};

} // namespace veilnote
