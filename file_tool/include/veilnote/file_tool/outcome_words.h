// The words for how a file tool job ended, shared by the Tools window and the command line,
// in the user's language. The system's own reason (outcome.detail), where there is one, follows
// in parentheses.
#pragma once

#include "veilnote/file_tool/file_tool.h"

#include <QString>

namespace veilnote {

// Why an input could not be opened ("<path> does not exist" and the like); `detail`, the
// system's own reason, only where no kind says it.
QString wordInputError(const os::InputError& error, const QString& path, const QString& detail);

// Nothing for `written` and `cancelled`, which are no failure.
QString wordFileToolOutcome(const FileToolOutcome& outcome, const QString& input,
                            const QString& output);

} // namespace veilnote
