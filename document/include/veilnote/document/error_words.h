// The words for the errors of files and documents, as the windows and the command line show
// them: always through the string table, in the user's language. The layers' own what() texts
// are English sentences for logs; no window shows them.
#pragma once

#include "veilnote/document/document_file.h"
#include "veilnote/os/file_fault.h"

#include <QString>

#include <exception>

namespace veilnote {

// What happened to the file at `path` as it was read or written: "<path> does not exist." and
// the like. Where the kind alone does not say it (a failure the system only numbers), the
// system's reason follows in parentheses: `reason` when given, else the system's words for the
// fault's number. Every file error any surface shows is worded here.
QString wordFileFault(FileError::Access access, const os::FileFault& fault, const QString& path,
                      const QString& reason = {});

// A document's file error: its fault as above, or what only documents know.
QString wordFileError(const FileError& error);

// Why a document could not be written: a file error as above, or the encryption that failed.
QString wordSaveError(const std::exception& error);

} // namespace veilnote
