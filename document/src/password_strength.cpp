#include "veilnote/document/password_strength.h"

#include "veilnote/core/wipe.h"
#include "veilnote/document/secret_text.h"

#include <zxcvbn.h>

#include <algorithm>
#include <cmath>

namespace veilnote {
namespace {

// zxcvbn looks closely at no more than its first 100 bytes and adds a little for each byte
// after, and its work grows with what it looks at. Handing it at most 100 characters keeps an
// estimate per key typed quick on the GUI thread, and a password of megabytes (the command line
// reads files) costs no more than a short one. What is left out only adds guesses, so the
// estimate of the rest is a lower bound.
constexpr qsizetype mostCharactersEstimated = 100;

// The part of the password that is estimated: its first characters, up to a NUL. The library
// takes a zero-terminated string and would stop at a NUL anyway; cutting there on purpose keeps
// the count of what it saw right, and the part before the NUL is a lower bound too. A
// surrogate pair is one character and never split.
struct EstimatedPart {
    QStringView text;
    int characters = 0;
    bool allAscii = true;
};

EstimatedPart estimatedPart(const QString& password) {
    EstimatedPart part;
    qsizetype end = 0;
    for (; end < password.size() && part.characters < mostCharactersEstimated &&
           !password[end].isNull();
         ++part.characters) {
        const QChar c = password[end];
        part.allAscii = part.allAscii && c.unicode() < 0x80;
        const bool pair =
            c.isHighSurrogate() && end + 1 < password.size() && password[end + 1].isLowSurrogate();
        end += pair ? 2 : 1;
    }
    part.text = QStringView(password).first(end);
    return part;
}

// The password with one byte for each character. The library counts bytes, so in UTF-8 a
// character outside ASCII counts as two to four characters of its own: the Russian for
// "password" reads as 80 bits, an emoji said six times as 29. Its lists hold no words outside
// ASCII for the UTF-8 to match either. Here ASCII stays as it is and each other character
// becomes a byte of its own from 0x80 up, the same byte wherever the character comes again; a
// hundred characters never run out of the 128 such bytes.
class OneBytePerCharacter {
public:
    explicit OneBytePerCharacter(QStringView text) {
        for (qsizetype at = 0; at < text.size(); ++at) {
            char32_t c = text[at].unicode();
            if (QChar::isHighSurrogate(c) && at + 1 < text.size() &&
                text[at + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(text[at], text[at + 1]);
                ++at;
            }
            bytes_[size_++] = c < 0x80 ? static_cast<char>(c) : byteFor(c);
        }
        bytes_[size_] = '\0';
    }
    OneBytePerCharacter(const OneBytePerCharacter&) = delete;
    OneBytePerCharacter& operator=(const OneBytePerCharacter&) = delete;
    ~OneBytePerCharacter() {
        wipe(bytes_, sizeof bytes_);
        wipe(seen_, sizeof seen_);
    }

    const char* c_str() const { return bytes_; }
    int size() const { return size_; }

private:
    char byteFor(char32_t c) {
        int index = 0;
        while (index < seenCount_ && seen_[index] != c) {
            ++index;
        }
        if (index == seenCount_) {
            seen_[seenCount_++] = c;
        }
        return static_cast<char>(0x80 + index);
    }

    char bytes_[mostCharactersEstimated + 1] = {};
    char32_t seen_[mostCharactersEstimated] = {};
    int size_ = 0;
    int seenCount_ = 0;
};

// What zxcvbn keeps on the stack while it works is its own business and may change with a
// package update: its scratch copies of parts of the password (lower-cased, with substitutions
// undone) would stay in the stack below us after it returns, until something else overwrites
// them. So the stack it used is cleared: this frame starts where the library's did. Measured,
// the library used under 2 KiB; 16 KiB leaves room for another version of it.
[[gnu::noinline]] void clearStackBelow() {
    unsigned char area[16384];
    wipe(area, sizeof area);
}

bool coversMost(const ZxcMatch_t& match, int length) {
    return 2 * match.Length > length;
}

// A dictionary word, maybe with letters swapped for look-alikes, that leaves at most a few
// characters of the password (password1, p@ssw0rd!) to other patterns.
bool coversNearlyAll(const ZxcMatch_t& match, int length) {
    return coversMost(match, length) && length - match.Length <= 3;
}

// The most telling pattern of the password, from the matches the estimate is made of (they do
// not overlap): the one covering most of it, if any does. `length` is the bytes estimated.
PasswordStrength::Warning warningFor(const ZxcMatch_t* matches, int length) {
    using Warning = PasswordStrength::Warning;
    const ZxcMatch_t* widest = nullptr;
    for (const ZxcMatch_t* match = matches; match != nullptr; match = match->Next) {
        const int type = static_cast<int>(match->Type);
        const int kind = type & ~MULTIPLE_MATCH;
        // Characters taken one by one are no pattern (unless said again), nor is what lies past
        // the part the library looks at closely.
        if ((type & MULTIPLE_MATCH) == 0 &&
            (kind == NON_MATCH || kind == BRUTE_MATCH || kind == LONG_PWD_MATCH)) {
            continue;
        }
        if (widest == nullptr || match->Length > widest->Length) {
            widest = match;
        }
    }
    if (widest == nullptr || !coversMost(*widest, length)) {
        return Warning::none;
    }
    const int type = static_cast<int>(widest->Type);
    // Any part said again (abcabc, monkeymonkey): repeating it is what made it guessable.
    if ((type & MULTIPLE_MATCH) != 0 || type == REPEATS_MATCH) {
        return Warning::repeats;
    }
    switch (type) {
    case DICTIONARY_MATCH:
        if (widest->Begin == 0 && widest->Length == length) {
            // A word's estimate is the logarithm of its rank in the lists (with a little for
            // capitals), so the rank is read back from it.
            const double rank = std::exp2(widest->Entrpy);
            if (rank < 10.5) {
                return Warning::topTen;
            }
            if (rank < 100.5) {
                return Warning::topHundred;
            }
        }
        [[fallthrough]];
    case DICT_LEET_MATCH:
    case USER_MATCH:
    case USER_LEET_MATCH:
        return coversNearlyAll(*widest, length) ? Warning::commonPassword : Warning::none;
    case SPATIAL_MATCH:
        return Warning::keyboardPattern;
    case SEQUENCE_MATCH:
        return Warning::sequence;
    case DATE_MATCH:
    case YEAR_MATCH:
        return Warning::dates;
    default:
        return Warning::none;
    }
}

struct Estimate {
    double bits = 0;
    PasswordStrength::Warning warning = PasswordStrength::Warning::none;
};

// One look of the library at `length` bytes, zero-terminated.
Estimate estimateBytes(const char* bytes, int length) {
    ZxcMatch_t* matches = nullptr;
    // Its copies on the heap go back through free(), which the programs' allocator wipes.
    const double bits = ZxcvbnMatch(bytes, nullptr, &matches);
    const Estimate estimate{bits, warningFor(matches, length)};
    ZxcvbnFreeInfo(matches);
    return estimate;
}

} // namespace

double guessesPerSecond(const DocumentFormat& format) {
    if (!format) {
        return originalFormatGuessesPerSecond;
    }
    // Read and written once a pass: twice the memory for each pass.
    const double bytesPerGuess =
        static_cast<double>(format->memoryKiB) * 1024.0 * static_cast<double>(format->passes) * 2.0;
    return graphicsCardMemoryBytesPerSecond / std::max(bytesPerGuess, 1.0);
}

PasswordStrength estimatePasswordStrength(const QString& password, const DocumentFormat& format) {
    const EstimatedPart part = estimatedPart(password);
    if (part.characters == 0) {
        return {};
    }
    Estimate estimate;
    {
        const Utf8Secret utf8(part.text);
        estimate = estimateBytes(utf8.c_str(), static_cast<int>(utf8.size()));
    }
    if (!part.allAscii) {
        // The lower of the two: each is a way of guessing this password.
        const OneBytePerCharacter characters(part.text);
        const Estimate ofCharacters = estimateBytes(characters.c_str(), characters.size());
        if (ofCharacters.bits < estimate.bits) {
            estimate = ofCharacters;
        }
    }
    clearStackBelow();
    PasswordStrength strength;
    strength.guesses = std::exp2(estimate.bits);
    strength.warning = estimate.warning;
    strength.secondsToGuess = strength.guesses / guessesPerSecond(format);
    return strength;
}

} // namespace veilnote
