// The words for a password's strength (password_strength.h), as the password sheet and the
// command line show them: through the string table, in the user's language.
#pragma once

#include "veilnote/document/password_strength.h"

#include <QString>

namespace veilnote {

// How long guessing takes, as it follows "in": "less than a second", "about a minute", "about 3
// hours", "about 400 years", "more than a million years". The largest unit that fits, counted
// to one or two significant figures; the count in the locale's digits and grouping.
QString wordGuessTime(double seconds);

// The sentence for a warning, e.g. "This is a top-10 common password."; empty for none.
QString wordStrengthWarning(PasswordStrength::Warning warning);

// The line under the sheet's first field: "One graphics card could guess it in about 3 hours."
// followed, after a space, by the warning sentence when there is one. Empty for an empty
// password.
QString wordPasswordStrength(const PasswordStrength& strength);

// The command line's notice, without its "veilnote-cli: " prefix: "weak password: it could be
// guessed in about 2 minutes."
QString wordWeakPassword(const PasswordStrength& strength);

} // namespace veilnote
