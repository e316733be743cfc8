// The texts the user sees. Each is a fixed English key, looked up in the one string table of the
// application when it is used; with no translation the key itself shows. The keys the layers
// below the windows hand on (a password window's messages, the words for files and outcomes,
// the command line's prompts) are named here; those only the windows use are in ui/ (its
// common/window_texts.h), and a text of one place may be marked where it is used, as
// localized(QT_TRANSLATE_NOOP("Veilnote", "key")). Either way lupdate finds it, and
// scripts/check-translations (a test) fails until both tables give its wording.
#pragma once

#include <QCoreApplication>
#include <QString>

namespace veilnote {

// Holds the user-visible texts as compile-time keys and turns a key into the user's wording at the
// moment it is shown. QT_TRANSLATE_NOOP expands to its second argument alone, so a constant here
// is just the key; the "Veilnote" beside it is read by lupdate and dropped by the compiler. At run
// time localized supplies the context from stringContext instead. The two must therefore stay
// equal: a difference compiles, but the lookup then misses and the bare key shows. Keys with %1 or
// %2 come back with the markers in place, for the caller to fill.
inline constexpr const char* stringContext = "Veilnote";

// Asks the installed translators on each call and keeps nothing, so text already shown keeps its
// wording when the language changes until it is looked up again. No disambiguation and no count
// are passed: one key has one wording everywhere, and plural forms cannot be chosen.
inline QString localized(const char* key) {
    return QCoreApplication::translate(stringContext, key);
}

namespace keys {
// Password sheets
inline constexpr const char* password = QT_TRANSLATE_NOOP("Veilnote", "password");
inline constexpr const char* repeat = QT_TRANSLATE_NOOP("Veilnote", "repeat");
inline constexpr const char* differentPasswords =
    QT_TRANSLATE_NOOP("Veilnote", "different passwords");
inline constexpr const char* emptyPassword = QT_TRANSLATE_NOOP("Veilnote", "empty password");
inline constexpr const char* unexpectedError = QT_TRANSLATE_NOOP("Veilnote", "unexpected error");
inline constexpr const char* versionTooOld = QT_TRANSLATE_NOOP("Veilnote", "file version too old");
inline constexpr const char* versionTooNew = QT_TRANSLATE_NOOP("Veilnote", "file version too new");
// A wrong password and a damaged file read alike: version 5 cannot tell them apart, and a
// version 6 header that does not verify may be either.
inline constexpr const char* wrongPasswordOrCorrupted =
    QT_TRANSLATE_NOOP("Veilnote", "wrong password or file corrupted");
inline constexpr const char* dataDamaged =
    QT_TRANSLATE_NOOP("Veilnote", "right password damaged after %1 KiB");
inline constexpr const char* outOfMemory = QT_TRANSLATE_NOOP("Veilnote", "out of memory");
inline constexpr const char* encryptionFailed =
    QT_TRANSLATE_NOOP("Veilnote", "document could not be encrypted");
// Files that could not be read or written; %1 is the path.
inline constexpr const char* fileNotRegular =
    QT_TRANSLATE_NOOP("Veilnote", "%1 not a regular file");
inline constexpr const char* fileMissing = QT_TRANSLATE_NOOP("Veilnote", "%1 does not exist");
inline constexpr const char* fileNotPermitted =
    QT_TRANSLATE_NOOP("Veilnote", "%1 read permission denied");
inline constexpr const char* fileUnreadable = QT_TRANSLATE_NOOP("Veilnote", "%1 cannot be read");
inline constexpr const char* fileTooLarge =
    QT_TRANSLATE_NOOP("Veilnote", "%1 too large for editor");
inline constexpr const char* foreignLink =
    QT_TRANSLATE_NOOP("Veilnote", "%1 leads through another user's link");
inline constexpr const char* danglingLink =
    QT_TRANSLATE_NOOP("Veilnote", "%1 is a link to nothing");
inline constexpr const char* outputSwapped =
    QT_TRANSLATE_NOOP("Veilnote", "%1 replaced while opened");
inline constexpr const char* notOwnFolder =
    QT_TRANSLATE_NOOP("Veilnote", "%1 not a private folder of the user's own");
inline constexpr const char* fileUnwritable = QT_TRANSLATE_NOOP("Veilnote", "%1 cannot be written");
inline constexpr const char* fileChangedWhileRead =
    QT_TRANSLATE_NOOP("Veilnote", "%1 changed while read");
inline constexpr const char* fileExistsAlready = QT_TRANSLATE_NOOP("Veilnote", "%1 exists already");

inline constexpr const char* notText = QT_TRANSLATE_NOOP("Veilnote", "not text");
inline constexpr const char* costlyKey = QT_TRANSLATE_NOOP("Veilnote", "costly key %1 GiB %2 s");
// Passwords asked for by name (the sheets, the command line's prompts)
inline constexpr const char* newPassword = QT_TRANSLATE_NOOP("Veilnote", "new password");
inline constexpr const char* currentPassword = QT_TRANSLATE_NOOP("Veilnote", "current password");

// The editor view's placeholders (editor_state.h)
inline constexpr const char* editorDisabled = QT_TRANSLATE_NOOP("Veilnote", "editor disabled");
inline constexpr const char* noPasswordYet = QT_TRANSLATE_NOOP("Veilnote", "no password yet");

// File tool
inline constexpr const char* noFileExtension =
    QT_TRANSLATE_NOOP("Veilnote", "file has no extension");
inline constexpr const char* outputIsInput =
    QT_TRANSLATE_NOOP("Veilnote", "output would replace input");

} // namespace keys

} // namespace veilnote
