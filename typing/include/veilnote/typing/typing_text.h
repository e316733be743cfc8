// The typing back ends' messages: keys of the application's string table, in its one context
// "Veilnote" as the rest of the interface (mark each with QT_TRANSLATE_NOOP so that lupdate
// finds it); with no table installed, the key itself shows.
#pragma once

#include <QCoreApplication>
#include <QString>

namespace veilnote::typing {

inline QString typingText(const char* key) {
    return QCoreApplication::translate("Veilnote", key);
}

} // namespace veilnote::typing
