// The words for the errors of the file and document layers, as the windows and the command line
// show them: always through the string table, in the user's language. The layers' own what()
// texts are English sentences for logs; no window shows them.
#pragma once

#include "veilnote/document/document_file.h"

#include <QString>

#include <exception>

namespace veilnote {

// "<path> does not exist." and the like; a system's reason, where there is one, follows in
// parentheses, as the system words it.
QString wordFileError(const FileError& error);

// Why a document could not be written: a file error as above, or the encryption that failed.
QString wordSaveError(const std::exception& error);

} // namespace veilnote
