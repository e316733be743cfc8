/*
 * Builds the two content types afresh on each call, each from an identifier, a MIME type and a
 * file name pattern.
 */
#include "veilnote/document/content_types.h"

namespace veilnote {

ContentType documentContentType() {
    return {QStringLiteral("org.veilnote.secret-text"),
            QStringLiteral("application/x-veilnote-secret-text"), QStringLiteral("*.vnote")};
}

ContentType containerContentType() {
    return {QStringLiteral("org.veilnote.secret-data"),
            QStringLiteral("application/x-veilnote-secret-data"), QStringLiteral("*.sdat")};
}

} // namespace veilnote
