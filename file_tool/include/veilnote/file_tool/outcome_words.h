// The words for how a file tool job ended, shared by the Tools window and the command line,
// in the user's language. A file that could not be read or written is worded as every file
// error is (wordFileFault, error_words.h).
#pragma once

#include "veilnote/file_tool/file_tool.h"

#include <QString>

namespace veilnote {

// Nothing for `written` and `cancelled`, which are no failure.
QString wordFileToolOutcome(const FileToolOutcome& outcome, const QString& input,
                            const QString& output);

} // namespace veilnote
