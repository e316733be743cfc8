// The two content types the application owns.
#pragma once

#include <QList>
#include <QString>

namespace veilnote {

struct ContentType {
    QString identifier; // reverse-DNS name
    QString mimeType;   // freedesktop MIME type
    QString glob;       // file name pattern for open dialogs and the MIME database

    friend bool operator==(const ContentType&, const ContentType&) = default;
};

// Documents of the editor.
ContentType documentContentType();
// Files written by the file encryption tool.
ContentType containerContentType();

} // namespace veilnote
