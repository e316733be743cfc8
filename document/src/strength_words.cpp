#include "veilnote/document/strength_words.h"

#include "veilnote/document/strings.h"

#include <QLocale>

#include <cmath>

namespace veilnote {
namespace {

// A unit of time with its words: "about a minute" and "about %1 minutes" are keys of their own,
// so that each language can inflect both (German puts them in the dative after "in").
struct TimeUnit {
    double seconds;
    const char* one;
    const char* many;
};

constexpr double secondsPerDay = 86400.0;
constexpr double secondsPerYear = 365.2425 * secondsPerDay;

constexpr TimeUnit timeUnits[] = {
    {1.0, QT_TRANSLATE_NOOP("Veilnote", "about a second"),
     QT_TRANSLATE_NOOP("Veilnote", "about %1 seconds")},
    {60.0, QT_TRANSLATE_NOOP("Veilnote", "about a minute"),
     QT_TRANSLATE_NOOP("Veilnote", "about %1 minutes")},
    {3600.0, QT_TRANSLATE_NOOP("Veilnote", "about an hour"),
     QT_TRANSLATE_NOOP("Veilnote", "about %1 hours")},
    {secondsPerDay, QT_TRANSLATE_NOOP("Veilnote", "about a day"),
     QT_TRANSLATE_NOOP("Veilnote", "about %1 days")},
    {secondsPerYear / 12.0, QT_TRANSLATE_NOOP("Veilnote", "about a month"),
     QT_TRANSLATE_NOOP("Veilnote", "about %1 months")},
    {secondsPerYear, QT_TRANSLATE_NOOP("Veilnote", "about a year"),
     QT_TRANSLATE_NOOP("Veilnote", "about %1 years")},
};
constexpr std::size_t unitCount = sizeof timeUnits / sizeof timeUnits[0];

constexpr double millionYears = 1e6;

// Up to 99 the whole number nearest (one or two figures); above, two significant figures: the
// estimate is good to a factor of a few at best, and more digits would claim otherwise.
double rounded(double count) {
    if (count < 100.0) {
        return std::round(count);
    }
    const double scale = std::pow(10.0, std::floor(std::log10(count)) - 1.0);
    return std::round(count / scale) * scale;
}

} // namespace

QString wordGuessTime(double seconds) {
    // Not a number counts as no time: a figure that cannot be read must not reassure.
    if (!(seconds >= 1.0)) {
        return localized(QT_TRANSLATE_NOOP("Veilnote", "less than a second"));
    }
    const auto overAMillionYears = [] {
        return localized(QT_TRANSLATE_NOOP("Veilnote", "more than a million years"));
    };
    if (seconds >= millionYears * secondsPerYear) {
        return overAMillionYears();
    }
    std::size_t unit = 0;
    while (unit + 1 < unitCount && seconds >= timeUnits[unit + 1].seconds) {
        ++unit;
    }
    double count = rounded(seconds / timeUnits[unit].seconds);
    // Rounding up may reach the next unit: 59.7 seconds are about a minute.
    if (unit + 1 < unitCount && count * timeUnits[unit].seconds >= timeUnits[unit + 1].seconds) {
        ++unit;
        count = 1.0;
    }
    if (unit + 1 == unitCount && count >= millionYears) {
        return overAMillionYears();
    }
    if (count == 1.0) {
        return localized(timeUnits[unit].one);
    }
    return localized(timeUnits[unit].many).arg(QLocale().toString(static_cast<qlonglong>(count)));
}

QString wordStrengthWarning(PasswordStrength::Warning warning) {
    using Warning = PasswordStrength::Warning;
    switch (warning) {
    case Warning::none:
        return {};
    case Warning::topTen:
        return localized(QT_TRANSLATE_NOOP("Veilnote", "strength top ten"));
    case Warning::topHundred:
        return localized(QT_TRANSLATE_NOOP("Veilnote", "strength top hundred"));
    case Warning::commonPassword:
        return localized(QT_TRANSLATE_NOOP("Veilnote", "strength common password"));
    case Warning::keyboardPattern:
        return localized(QT_TRANSLATE_NOOP("Veilnote", "strength keyboard pattern"));
    case Warning::repeats:
        return localized(QT_TRANSLATE_NOOP("Veilnote", "strength repeats"));
    case Warning::sequence:
        return localized(QT_TRANSLATE_NOOP("Veilnote", "strength sequence"));
    case Warning::dates:
        return localized(QT_TRANSLATE_NOOP("Veilnote", "strength dates"));
    }
    return {};
}

QString wordPasswordStrength(const PasswordStrength& strength) {
    // No guesses: nothing typed yet, so nothing to say.
    if (strength.guesses <= 0) {
        return {};
    }
    QString line = localized(QT_TRANSLATE_NOOP("Veilnote", "guessed in %1 by a graphics card"))
                       .arg(wordGuessTime(strength.secondsToGuess));
    if (const QString warning = wordStrengthWarning(strength.warning); !warning.isEmpty()) {
        line += QLatin1Char(' ') + warning;
    }
    return line;
}

QString wordWeakPassword(const PasswordStrength& strength) {
    return localized(QT_TRANSLATE_NOOP("Veilnote", "cli weak password %1"))
        .arg(wordGuessTime(strength.secondsToGuess));
}

} // namespace veilnote
