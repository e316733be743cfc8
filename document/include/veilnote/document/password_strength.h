// How long a new password would hold against someone guessing it offline, from a copy of the
// file: the number of guesses a good guesser needs (zxcvbn's estimate, which knows common
// passwords, words, names, keyboard walks, repeats, runs and dates), and the time one current
// graphics card takes for them under the key cost of the format the password protects.
//
// The time model, one graphics card of today:
//   - The original format (version 5) derives its key with PBKDF2-HMAC-SHA1 at 1000 rounds,
//     fixed by the format. A card computes some 5×10^10 SHA-1 blocks a second; a guess costs two
//     a round for each 20 bytes of key, 4000 for the 32-byte AES key: over ten million guesses
//     a second. We take 2×10^7, erring towards the guesser.
//   - Format 6 derives it with Argon2id, which is bound by memory traffic, not by arithmetic:
//     each pass writes the whole memory and reads about as much. A card moves about 10^12 bytes
//     a second, so its rate is that divided by memoryKiB × 1024 × passes × 2: at the default
//     cost (256 MiB, 3 passes) about 600 guesses a second.
// Only the kinds and numbers are here; the words for them are in strength_words.h.
#pragma once

#include "veilnote/document/veilnote_document.h"

#include <QString>

namespace veilnote {

// Guesses a second one graphics card makes against a password of the original format.
inline constexpr double originalFormatGuessesPerSecond = 2e7;
// The memory traffic of one graphics card, in bytes a second, which bounds its Argon2id guesses.
inline constexpr double graphicsCardMemoryBytesPerSecond = 1e12;

struct PasswordStrength {
    // The most telling pattern the password is made of, when one makes up most of it.
    enum class Warning {
        none,
        topTen,
        topHundred,
        commonPassword,
        keyboardPattern,
        repeats,
        sequence,
        dates
    };
    double guesses = 0;        // the estimator's guesses needed (2^entropy bits)
    double secondsToGuess = 0; // for one graphics card, under the format's key cost
    Warning warning = Warning::none;
    // Falls within a day: marked in the sheet's warning colour, warned about by the command line.
    bool isWeak() const { return secondsToGuess < 86400.0; }
};

// Guesses a second one graphics card makes against a password protected by `format` (nothing:
// the original one), by the model above.
double guessesPerSecond(const DocumentFormat& format);

// `format`: the format the password will protect (nothing: the original one, version 5).
// An empty password gives no guesses and no time. Only the first 100 characters, and only those
// before a NUL, are estimated: for a longer password or one with a NUL the figures are a lower
// bound. Quick enough to run on the GUI thread for every key typed: some 10 µs for 8
// characters, 30 µs for 24, under a millisecond for 100 (bench/editor_bench).
PasswordStrength estimatePasswordStrength(const QString& password, const DocumentFormat& format);

} // namespace veilnote
