// How a veilnote-cli run ends when it cannot do its job: an exit code and a message.
#pragma once

#include <QString>

namespace veilnote::cli {

enum ExitCode {
    exitOk = 0,
    // A wrong password and a damaged container end alike: telling a padding error from a digest
    // mismatch would let anyone who can run the tool on a crafted file decrypt it piece by piece.
    exitWrongPassword = 1,
    exitTooOld = 2,
    exitTooNew = 3,
    exitNotText = 5,
    exitUsage = 64,
    exitPassword = 65,
    exitNoInput = 66,
    exitCannotCreate = 73,
    exitIoError = 74,
};

// Thrown by the steps of a run; main prints the message on standard error and exits with the
// code.
struct Failure {
    int code;
    QString message;
};

[[noreturn]] inline void fail(int code, const QString& message) {
    throw Failure{code, message};
}

} // namespace veilnote::cli
