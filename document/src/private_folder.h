// The private folders the editor keeps copies of documents in ($XDG_STATE_HOME/veilnote/...):
// where they are, made private to the user, and whether what is found in one may be offered.
#pragma once

#include <QString>

namespace veilnote {

// $XDG_STATE_HOME, or ~/.local/state where it is unset or relative; under the test mode of
// QStandardPaths, one of the tests' own.
QString stateHome();

// What a document's files in such a folder are named after: a digest of its absolute path, so
// that the folder's names do not tell which documents the user has.
QString pathDigest(const QString& documentPath);

// Creates the folder, private to its owner (0700), or checks that the one there is: a real folder
// of the user's own, which nobody else can enter. Throws FileError (writing) when it cannot be
// made or is not the user's own (FileError::notOwnFolder).
void makePrivateFolder(const QString& folder);

// Whether files found in the folder may be offered: it is what writing would accept, a real
// folder (no link) of the user's own that nobody else may write to. Nothing is changed here.
bool offeredFrom(const QString& folder);

} // namespace veilnote
