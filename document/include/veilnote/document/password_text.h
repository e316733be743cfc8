// When two passwords are the same password.
#pragma once

#include <QString>

namespace veilnote {

// Equality of passwords as texts: canonically equivalent spellings (a precomposed and a
// decomposed accent) are the same password.
bool samePasswordText(const QString& a, const QString& b);

} // namespace veilnote
