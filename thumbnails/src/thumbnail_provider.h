// Answers a thumbnail request for a document: always the same picture, scaled to fit the size
// asked for. A document is encrypted, so there is nothing to show of it; its file is never
// opened.
#pragma once

#include <QString>

namespace veilnote {

class ThumbnailProvider {
public:
    struct Result {
        bool ok = false;
        QString error;
    };

    // Writes the picture as a PNG that fits size × size to output, completely or not at all.
    Result provideThumbnail(int size, const QString& output) const;
};

} // namespace veilnote
