// What the sheet and the command line say about a password's strength, in English and German,
// through the real string table: the time in the largest unit that fits, rounded, inflected as
// it follows "in", and the warning after it.
#include "veilnote/document/strength_words.h"
#include "veilnote/resources/string_table.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cmath>
#include <limits>
#include <memory>
#include <string_view>

namespace veilnote {
namespace {

using Warning = PasswordStrength::Warning;

// Seconds in a unit, so that a row can say 3 * hour. The year is the mean Gregorian one,
// 31,556,952 seconds; the rows about months count 30.5 days to a month.
constexpr double minute = 60;
constexpr double hour = 3600;
constexpr double day = 86400;
constexpr double year = 365.2425 * day;

// The parameter is a locale name such as de_DE: SetUp installs the string table for it, and
// either() picks the expected words by it.
class StrengthWords : public testing::TestWithParam<const char*> {
protected:
    // The application keeps references to argc and argv, so they are static and outlive it.
    void SetUp() override {
        static int argc = 1;
        static char name[] = "strength_words_tests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QCoreApplication>(argc, argv);
        const QLocale locale(QString::fromUtf8(GetParam()));
        // Read before the default is replaced; TearDown puts it back, so that later tests in the
        // same program don't run in German.
        previous_ = QLocale();
        QLocale::setDefault(locale);
        // A failure here skips the test body, which could not find its words, but TearDown still
        // runs.
        ASSERT_TRUE(installStringTable(*app_, locale));
    }
    void TearDown() override { QLocale::setDefault(previous_); }

    // The English or the German words, as the test runs.
    static QString either(const char* english, const char* german) {
        // The language code alone decides, so de_DE gives German and en_US English. The German
        // words hold umlauts as UTF-8 bytes, hence fromUtf8.
        return QString::fromUtf8(std::string_view(GetParam()).starts_with("de") ? german : english);
    }

private:
    std::unique_ptr<QCoreApplication> app_;
    QLocale previous_;
};

TEST_P(StrengthWords, TheTimeInItsLargestUnitRounded) {
    const struct {
        double seconds;
        const char* english;
        const char* german;
    } cases[] = {
        {0, "less than a second", "weniger als einer Sekunde"},
        {0.4, "less than a second", "weniger als einer Sekunde"},
        {1.2, "about a second", "etwa einer Sekunde"},
        {59, "about 59 seconds", "etwa 59 Sekunden"},
        // Rounded up into the next unit.
        {59.7, "about a minute", "etwa einer Minute"},
        {61, "about a minute", "etwa einer Minute"},
        {150, "about 3 minutes", "etwa 3 Minuten"},
        {hour, "about an hour", "etwa einer Stunde"},
        {3 * hour, "about 3 hours", "etwa 3 Stunden"},
        {23.7 * hour, "about a day", "etwa einem Tag"},
        {day, "about a day", "etwa einem Tag"},
        {20 * day, "about 20 days", "etwa 20 Tagen"},
        {31 * day, "about a month", "etwa einem Monat"},
        {5 * 30.5 * day, "about 5 months", "etwa 5 Monaten"},
        {11.8 * 30.5 * day, "about a year", "etwa einem Jahr"},
        {400 * year, "about 400 years", "etwa 400 Jahren"},
        // Two significant figures, grouped as the locale groups digits.
        {437 * year, "about 440 years", "etwa 440 Jahren"},
        {12345 * year, "about 12,000 years", "etwa 12.000 Jahren"},
        {996000 * year, "more than a million years", "mehr als einer Million Jahren"},
        {1e7 * year, "more than a million years", "mehr als einer Million Jahren"},
        {std::numeric_limits<double>::infinity(), "more than a million years",
         "mehr als einer Million Jahren"},
        // A figure that is no number must not reassure.
        {std::nan(""), "less than a second", "weniger als einer Sekunde"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wordGuessTime(c.seconds), either(c.english, c.german)) << c.seconds << " s";
    }
}

TEST_P(StrengthWords, TheLineUnderTheFieldAndTheCommandLinesNotice) {
    // QString() compares equal to any empty string, so this accepts a null or an empty result.
    EXPECT_EQ(wordPasswordStrength({}), QString()) << "nothing typed, nothing said";
    // The second figure is the time in seconds, the one the sentence words. The first, 1 here and
    // 1e30 below, leaves no trace in it.
    EXPECT_EQ(wordPasswordStrength({1, 3 * hour, Warning::topTen}),
              either("One graphics card could guess it in about 3 hours. This is a top-10 common "
                     "password.",
                     "Eine Grafikkarte könnte es in etwa 3 Stunden erraten. Das ist eines der "
                     "zehn häufigsten Passwörter."));
    // 1e22 seconds are some 3e14 years, far past the million where counting stops. Without a
    // warning the line ends after the time, with no space left over.
    EXPECT_EQ(wordPasswordStrength({1e30, 1e22, Warning::none}),
              either("One graphics card could guess it in more than a million years.",
                     "Eine Grafikkarte könnte es in mehr als einer Million Jahren erraten."));
    EXPECT_EQ(wordWeakPassword({1e4, 2 * minute, Warning::none}),
              either("weak password: it could be guessed in about 2 minutes.",
                     "schwaches Passwort: es könnte in etwa 2 Minuten erraten werden."));
    EXPECT_EQ(wordStrengthWarning(Warning::topHundred),
              either("This is a top-100 common password.",
                     "Das ist eines der hundert häufigsten Passwörter."));
}

// Every warning but none has a sentence of its own, ended as a sentence.
TEST_P(StrengthWords, EachWarningHasItsOwnSentence) {
    EXPECT_EQ(wordStrengthWarning(Warning::none), QString());
    QStringList sentences;
    for (const Warning warning :
         {Warning::topTen, Warning::topHundred, Warning::commonPassword, Warning::keyboardPattern,
          Warning::repeats, Warning::sequence, Warning::dates}) {
        const QString sentence = wordStrengthWarning(warning);
        // The full stop is tested first, so an empty sentence fails there and at(0) is not read
        // from it.
        EXPECT_TRUE(sentence.endsWith(QLatin1Char('.')) && sentence.at(0).isUpper())
            << sentence.toStdString();
        // The list grows as the loop runs, so a sentence is compared with those before it, which
        // finds two warnings sharing one text.
        EXPECT_FALSE(sentences.contains(sentence)) << sentence.toStdString();
        sentences.append(sentence);
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, StrengthWords, testing::Values("en_US", "de_DE"),
                         [](const testing::TestParamInfo<const char*>& language) {
                             // The locale name ends the test's name, as in .../de_DE. GoogleTest
                             // takes letters, digits and underscores there, so "de-DE" would be
                             // refused.
                             return std::string(language.param);
                         });

} // namespace
} // namespace veilnote
