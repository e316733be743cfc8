// The texts the user sees. Each is a fixed English key, looked up in the one string table of the
// application when it is used; with no translation the key itself shows.
#pragma once

#include <QCoreApplication>
#include <QString>

namespace veilnote {

inline constexpr const char* stringContext = "Veilnote";

inline QString localized(const char* key) {
    return QCoreApplication::translate(stringContext, key);
}

namespace keys {
// Password sheets
inline constexpr const char* password = QT_TRANSLATE_NOOP("Veilnote", "password");
inline constexpr const char* repeat = QT_TRANSLATE_NOOP("Veilnote", "repeat");
inline constexpr const char* cancel = QT_TRANSLATE_NOOP("Veilnote", "cancel");
inline constexpr const char* set = QT_TRANSLATE_NOOP("Veilnote", "set");
inline constexpr const char* decrypt = QT_TRANSLATE_NOOP("Veilnote", "decrypt");
inline constexpr const char* differentPasswords =
    QT_TRANSLATE_NOOP("Veilnote", "different passwords");
inline constexpr const char* emptyPassword = QT_TRANSLATE_NOOP("Veilnote", "empty password");
inline constexpr const char* unexpectedError = QT_TRANSLATE_NOOP("Veilnote", "unexpected error");
inline constexpr const char* wrongPassword = QT_TRANSLATE_NOOP("Veilnote", "wrong password");
inline constexpr const char* versionTooOld = QT_TRANSLATE_NOOP("Veilnote", "file version too old");
inline constexpr const char* versionTooNew = QT_TRANSLATE_NOOP("Veilnote", "file version too new");
inline constexpr const char* wrongPasswordOrCorrupted =
    QT_TRANSLATE_NOOP("Veilnote", "wrong password or file corrupted");

// Every key above, for checks that the string table covers them.
inline constexpr const char* all[] = {password,      repeat,          cancel,
                                      set,           decrypt,         differentPasswords,
                                      emptyPassword, unexpectedError, wrongPassword,
                                      versionTooOld, versionTooNew,   wrongPasswordOrCorrupted};
} // namespace keys

// A catch-all message: the localized key, one blank, the error's description.
inline QString localizedWithError(const char* key, const char* description) {
    return localized(key) + QLatin1Char(' ') + QString::fromUtf8(description);
}

} // namespace veilnote
