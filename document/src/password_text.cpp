/*
 * Compares two passwords after canonical decomposition, so é matches e plus accent.
 */
#include "veilnote/document/password_text.h"

namespace veilnote {

bool samePasswordText(const QString& a, const QString& b) {
    return a.normalized(QString::NormalizationForm_D) == b.normalized(QString::NormalizationForm_D);
}

} // namespace veilnote
