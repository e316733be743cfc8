// How a veilnote-cli run ends when it cannot do its job: an exit code and a message.
#pragma once

#include "veilnote/document/outcome.h"

#include <QString>

namespace veilnote::cli {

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
