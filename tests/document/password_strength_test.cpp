// How long a new password holds: which passwords fall within a day under each format, which
// pattern is named, and passwords that are long, cut by a NUL, or not ASCII.
#include "veilnote/document/password_strength.h"

#include <gtest/gtest.h>

#include <cmath>

namespace veilnote {
namespace {

using Warning = PasswordStrength::Warning;

const DocumentFormat original;
const DocumentFormat strong = StrongFormat{};

std::string shown(const QString& password) {
    return password.toStdString();
}

TEST(PasswordStrength, WeakPasswordsAndTheirPatterns) {
    const struct {
        QString password;
        bool weakInOriginal;
        bool weakInStrong;
        Warning warning;
    } cases[] = {
        {"password", true, true, Warning::topTen},
        {"123456", true, true, Warning::topTen},
        {"Password", true, true, Warning::topTen},
        {"monkey", true, true, Warning::topHundred},
        {"iloveyou", true, true, Warning::topHundred},
        // Keyboard walks that are themselves in the lists of common passwords.
        {"asdfgh", true, true, Warning::topHundred},
        {"qwertyuiop", true, true, Warning::commonPassword},
        // Look-alike letters and a character or two more do not make another password.
        {"p@ssw0rd", true, true, Warning::commonPassword},
        {"password1", true, true, Warning::commonPassword},
        {"Passw0rd!", true, true, Warning::commonPassword},
        {"zxcvbnm,./", true, true, Warning::keyboardPattern},
        {"dfghjkl", true, true, Warning::keyboardPattern},
        {"aaaaaaaa", true, true, Warning::repeats},
        {"&&&&&&&&&&", true, true, Warning::repeats},
        {"abcabcabc", true, true, Warning::repeats},
        {"monkeymonkey", true, true, Warning::repeats},
        {"abcdefghijklmnop", true, true, Warning::sequence},
        {"13579", true, true, Warning::sequence},
        {"01011990", true, true, Warning::dates},
        {"31.12.1989", true, true, Warning::dates},
        {"1990", true, true, Warning::dates},
        // A common word and a year: weak, but no one pattern makes up most of it.
        {"hello2015", true, true, Warning::none},
        // Months and more for the original format's key.
        {"Tr0ub4dor&3", false, false, Warning::none},
        {"correct horse battery staple", false, false, Warning::none},
        {"plinth ocelot mirage tundra quibble", false, false, Warning::none},
        {"x7#Kp2!qLz9@Wm4", false, false, Warning::none},
        // Eight random letters and digits: within the hour under the original format's key,
        // years under the stronger one's.
        {"gq8vzhm3", true, false, Warning::none},
        // Outside ASCII: each character counts once, however many bytes it takes, so a word of
        // another script is not taken for a long random string (this is Russian for
        // "password"); repeats are still seen.
        {QString::fromUtf8("пароль"), true, false, Warning::none},
        {QString::fromUtf8("üüüü"), true, true, Warning::repeats},
        {QString::fromUtf8("Grüße aus Łódź"), false, false, Warning::none},
        {QString::fromUtf8("日本語のパスワード"), false, false, Warning::none},
        {QString::fromUtf8("😀😀😀😀😀😀"), true, true, Warning::repeats},
        // Not UTF-16 (a lone surrogate): estimated as it would be written, never a crash.
        {QString(QChar(0xd800)) + "abc", true, true, Warning::sequence},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(shown(c.password));
        const PasswordStrength inOriginal = estimatePasswordStrength(c.password, original);
        const PasswordStrength inStrong = estimatePasswordStrength(c.password, strong);
        EXPECT_EQ(inOriginal.isWeak(), c.weakInOriginal) << inOriginal.secondsToGuess << " s";
        EXPECT_EQ(inStrong.isWeak(), c.weakInStrong) << inStrong.secondsToGuess << " s";
        EXPECT_EQ(inOriginal.warning, c.warning);
        EXPECT_EQ(inStrong.warning, c.warning);
        EXPECT_GE(inOriginal.guesses, 1.0);
        EXPECT_TRUE(std::isfinite(inOriginal.guesses));
        EXPECT_EQ(inStrong.guesses, inOriginal.guesses) << "the format changes only the time";
    }
}

// The stronger format's key costs a guess tens of thousands of times more, and its own cost
// scales the time; the guesses stay the password's.
TEST(PasswordStrength, TheFormatsKeyCostSetsTheTime) {
    const QString password = QStringLiteral("gq8vzhm3");
    const PasswordStrength inOriginal = estimatePasswordStrength(password, original);
    const PasswordStrength inStrong = estimatePasswordStrength(password, strong);
    EXPECT_GT(inStrong.secondsToGuess, 10000 * inOriginal.secondsToGuess);
    // A few hundred guesses a second at the default cost, tens of millions for the original.
    EXPECT_GT(guessesPerSecond(strong), 100.0);
    EXPECT_LT(guessesPerSecond(strong), 1000.0);
    EXPECT_GE(guessesPerSecond(original), 1e7);

    const PasswordStrength heavier =
        estimatePasswordStrength(password, StrongFormat{4, 1048576, 3});
    EXPECT_DOUBLE_EQ(heavier.secondsToGuess, 4 * inStrong.secondsToGuess);
    const PasswordStrength morePasses =
        estimatePasswordStrength(password, StrongFormat{4, 262144, 6});
    EXPECT_DOUBLE_EQ(morePasses.secondsToGuess, 2 * inStrong.secondsToGuess);
}

// What is not estimated only ever makes the figure lower: an empty password has none, the part
// after a NUL and past the hundredth character are left out.
TEST(PasswordStrength, OnlyTheStartIsEstimatedAndNeverOverstated) {
    const PasswordStrength empty = estimatePasswordStrength({}, strong);
    EXPECT_EQ(empty.guesses, 0.0);
    EXPECT_EQ(empty.secondsToGuess, 0.0);
    EXPECT_EQ(empty.warning, Warning::none);
    EXPECT_TRUE(empty.isWeak());

    const QString strongTail = QStringLiteral("x7#Kp2!qLz9@Wm4 plinth ocelot mirage");
    const PasswordStrength beforeNul =
        estimatePasswordStrength(QStringLiteral("password") + QChar(0) + strongTail, original);
    EXPECT_EQ(beforeNul.guesses, estimatePasswordStrength("password", original).guesses);
    EXPECT_EQ(beforeNul.warning, Warning::topTen);
    EXPECT_EQ(estimatePasswordStrength(QChar(0) + strongTail, original).guesses, 0.0);

    QString hundred;
    while (hundred.size() < 100) {
        hundred += QStringLiteral("Kp2!qLz9@W");
    }
    const double ofHundred = estimatePasswordStrength(hundred, original).guesses;
    EXPECT_EQ(estimatePasswordStrength(hundred + strongTail, original).guesses, ofHundred);
    EXPECT_EQ(estimatePasswordStrength(hundred + QString(1 << 20, 'q'), original).guesses,
              ofHundred);
    // A surrogate pair is one character: the hundredth is kept whole, not cut in half.
    const QString emoji = QString::fromUtf8("😀");
    const QString ninetyNine = hundred.left(99);
    EXPECT_GT(estimatePasswordStrength(ninetyNine + emoji, original).guesses,
              estimatePasswordStrength(ninetyNine, original).guesses);
    EXPECT_EQ(estimatePasswordStrength(ninetyNine + emoji + "tail", original).guesses,
              estimatePasswordStrength(ninetyNine + emoji, original).guesses);

    // Many more characters than the library looks at closely are still repeats.
    const PasswordStrength long_ = estimatePasswordStrength(QString(150, 'a'), strong);
    EXPECT_EQ(long_.warning, Warning::repeats);
    EXPECT_TRUE(long_.isWeak());
}

} // namespace
} // namespace veilnote
