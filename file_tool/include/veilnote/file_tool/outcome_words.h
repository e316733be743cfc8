// The words for how a file tool job ended, shared by the Tools window and the command line,
// in the user's language. The system's own reason (outcome.detail), where there is one, follows
// in parentheses.
#pragma once

#include "veilnote/file_tool/file_tool.h"

#include <QString>

namespace veilnote {

// Nothing for `written` and `cancelled`, which are no failure.
QString wordFileToolOutcome(const FileToolOutcome& outcome, const QString& input,
                            const QString& output);

} // namespace veilnote
