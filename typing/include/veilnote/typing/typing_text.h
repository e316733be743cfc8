// The typing back ends' messages, from the application's string table when one is installed
// (context "Veilnote", as the rest of the interface), else in English.
#pragma once

#include <QCoreApplication>
#include <QString>

namespace veilnote::typing {

inline QString typingText(const char* key, const char* english) {
    const QString text = QCoreApplication::translate("Veilnote", key);
    return text == QLatin1String(key) ? QString::fromUtf8(english) : text;
}

} // namespace veilnote::typing
