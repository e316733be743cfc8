// The typing actions against a recording desktop.
#include "fake_desktop.h"
#include "veilnote/typing/type_actions.h"

#include <gtest/gtest.h>

namespace veilnote::typing {
namespace {

using test::FakeClock;
using test::FakeDesktop;

const RunningApplication editorApp{100, 1, QStringLiteral("veilnote")};
const RunningApplication terminal{200, 2, QStringLiteral("XTerm")};
const RunningApplication mail{300, 3, QStringLiteral("Thunderbird")};
const RunningApplication firefox{400, 4, QStringLiteral("firefox-esr")};
const RunningApplication chromium{500, 5, QStringLiteral("Chromium")};
const RunningApplication chrome{600, 6, QStringLiteral("Google-chrome")};

// Everything one test needs, built afresh per test or table row so that no activation or post
// leaks into the next. The order of the members matters: the tracker is constructed from the
// desktop, and the actions from all three before them, so each must be declared after what it
// uses.
struct Typing {
    FakeDesktop desktop;
    FakeClock clock;
    FrontmostAppTracker tracker{desktop};
    TypeActions actions{desktop, clock, tracker};
};

// The two-range row gives the selection back to front: {4, 2} is "cd" and {0, 2} is "ab", yet the
// result is "abcd", so ranges are joined in text order and not in the order they were selected.
// {4, 10} runs past the six characters of the text and is cut to "cd" instead of failing.
TEST(SelectedText, RangesJoinWithNothingBetween) {
    const QString plain = QStringLiteral("ab--cd");
    const struct {
        const char* name;
        TextSelection selection;
        QString text;
    } cases[] = {
        {"no selection", {}, ""},          {"insertion point", {{2, 0}}, ""},
        {"one range", {{0, 2}}, "ab"},     {"two ranges", {{4, 2}, {0, 2}}, "abcd"},
        {"past the end", {{4, 10}}, "cd"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(selectedText(plain, c.selection), c.text) << c.name;
    }
}

// Nothing is composed or decomposed: "e" with a combining accent stays two scalars and the
// precomposed letter stays one. A surrogate pair becomes a single scalar, while half a pair on its
// own becomes U+FFFD, so the result always has a valid scalar in its place. Line breaks and tabs
// pass through unchanged.
TEST(UnicodeScalars, OneScalarPerCharacterCodePoint) {
    EXPECT_EQ(unicodeScalars(QString::fromUtf8("e\u0301")), U"e\u0301");
    EXPECT_EQ(unicodeScalars(QString::fromUtf8("\u00e9")), U"\u00e9");
    EXPECT_EQ(unicodeScalars(QString::fromUtf8("a🙂b")), U"a\U0001F642b");
    EXPECT_EQ(unicodeScalars(QString(QChar(0xD800))), U"\uFFFD");
    EXPECT_EQ(unicodeScalars(QStringLiteral("a\nb\t")), U"a\nb\t");
}

TEST(Tracker, RecordsTheLastOtherApplication) {
    Typing t;
    EXPECT_FALSE(t.tracker.previousApp().has_value()) << "nothing is derived at creation";
    t.desktop.userActivates(terminal);
    t.desktop.userActivates(editorApp);
    EXPECT_EQ(t.tracker.previousApp(), terminal) << "activating this application changes nothing";
    t.desktop.userActivates(mail);
    EXPECT_EQ(t.tracker.previousApp(), mail);
    t.desktop.userActivates(RunningApplication{700, 0, QStringLiteral("ghost")});
    EXPECT_EQ(t.tracker.previousApp(), mail) << "window 0 is no application";
    t.desktop.userActivates(RunningApplication{800, 8, QString()});
    // Only the process number is compared, since the identifier is empty here. An application
    // without a name still replaces the mail program as the previous one, unlike the one without a
    // window just before it.
    EXPECT_EQ(t.tracker.previousApp()->processIdentifier, 800)
        << "no identifier is still another app";
}

TEST(TypeToPreviousApp, ActivatesWaitsAndTypes) {
    Typing t;
    t.desktop.userActivates(terminal);
    t.desktop.userActivates(editorApp);
    // The terminal counts as frontmost only after three polls, so the post has to come from a
    // timer and not from the call itself. That is why the posts are checked as empty first, and
    // why running the clock is expected to take exactly three steps.
    t.desktop.pollsUntilFrontmost = 3;
    t.actions.typeToPreviousApp(QStringLiteral("hi\n"));
    ASSERT_EQ(t.desktop.activated.size(), 1u);
    EXPECT_EQ(t.desktop.activated[0], terminal);
    EXPECT_TRUE(t.desktop.posted.empty()) << "nothing before the target is frontmost";
    EXPECT_EQ(t.clock.runAll(), 3);
    ASSERT_EQ(t.desktop.posted.size(), 1u);
    EXPECT_EQ(t.desktop.posted[0].text, U"hi\n");
    // No target is named in this post, so the text goes to whatever has the focus. The wait for
    // the terminal to come forward is therefore what keeps the text out of another window.
    EXPECT_FALSE(t.desktop.posted[0].target.has_value());
}

TEST(TypeToPreviousApp, AlreadyFrontmostTypesAtOnce) {
    Typing t;
    // The editor is not activated afterwards, so the terminal is both the recorded previous
    // application and the one in front, and the first check already succeeds.
    t.desktop.userActivates(terminal);
    t.actions.typeToPreviousApp(QStringLiteral("x"));
    EXPECT_EQ(t.desktop.posted.size(), 1u);
    EXPECT_TRUE(t.clock.queue.empty()) << "no timer when the first check succeeds";
}

TEST(TypeToPreviousApp, TypesNothingWhenTheTargetNeverComesForward) {
    Typing t;
    t.desktop.userActivates(terminal);
    t.desktop.userActivates(editorApp);
    // A negative count means the target stays in the background for good, so only the activation
    // deadline can end the polling.
    t.desktop.pollsUntilFrontmost = -1;
    t.actions.typeToPreviousApp(QStringLiteral("secret"));
    const int polls = t.clock.runAll();
    // The bounds allow one poll either side of fifty, so the test does not depend on whether the
    // check right at the deadline is counted.
    EXPECT_GE(polls, 49);
    EXPECT_LE(polls, 51);
    EXPECT_TRUE(t.desktop.posted.empty()) << "the secret must not go to whatever has the focus";
}

TEST(TypeToPreviousApp, TypesNothingWhenFrontmostButWithoutFocus) {
    Typing t;
    t.desktop.userActivates(terminal);
    t.desktop.userActivates(editorApp);
    // Being frontmost and holding the input focus are separate conditions here. The terminal does
    // come forward, but without the focus the keys would land elsewhere, so the action must run
    // out its time and post nothing.
    t.desktop.focusFollowsFrontmost = false;
    t.actions.typeToPreviousApp(QStringLiteral("secret"));
    t.clock.runAll();
    EXPECT_TRUE(t.desktop.posted.empty());
}

TEST(TypeToPreviousApp, EndsQuietlyWithoutTargetOrPermission) {
    Typing t;
    t.actions.typeToPreviousApp(QStringLiteral("x")); // nothing recorded
    EXPECT_TRUE(t.desktop.activated.empty());
    t.desktop.userActivates(terminal);
    // The previous application is now known, so the missing permission alone must stop the second
    // attempt, and it must do so before anything is activated.
    t.desktop.trusted = false;
    t.actions.typeToPreviousApp(QStringLiteral("x"));
    EXPECT_TRUE(t.desktop.activated.empty());
    EXPECT_TRUE(t.desktop.posted.empty());
}

// With nothing selected, nothing at all happens: no application comes forward, no key is pressed.
TEST(TypeActions, NothingSelectedDoesNothingAtAll) {
    for (const bool browser : {false, true}) {
        Typing t;
        t.desktop.userActivates(terminal);
        t.desktop.userActivates(editorApp);
        // A browser is running and a previous application is recorded, so neither action could end
        // early for want of a target. The empty text is the only reason left to stop.
        t.desktop.running = {firefox};
        std::vector<TypeOutcome> outcomes;
        auto done = [&outcomes](const TypeResult& r) {
            outcomes.push_back(r.outcome);
        };
        if (browser) {
            // The follow key is dropped along with the empty text: Return is not pressed on its
            // own, which might submit a form the user has not filled in.
            t.actions.typeToBrowser(QString(), FollowKey::returnKey, done);
        } else {
            t.actions.typeToPreviousApp(QString(), done);
        }
        t.clock.runAll();
        // Comparing with a list of one outcome also catches a callback that runs twice or not at
        // all.
        EXPECT_EQ(outcomes, std::vector<TypeOutcome>{TypeOutcome::nothingSelected}) << browser;
        EXPECT_TRUE(t.desktop.activated.empty()) << browser;
        EXPECT_TRUE(t.desktop.posted.empty()) << browser;
        EXPECT_EQ(t.desktop.prepared, 0) << browser;
    }
}

// The second action starts while the first is still waiting for the terminal. Neither cancels the
// other, so both texts are posted; only their number is checked here, not their order.
TEST(TypeToPreviousApp, TwoActionsInQuickSuccessionBothType) {
    Typing t;
    t.desktop.userActivates(terminal);
    t.desktop.userActivates(editorApp);
    t.desktop.pollsUntilFrontmost = 2;
    t.actions.typeToPreviousApp(QStringLiteral("one"));
    t.actions.typeToPreviousApp(QStringLiteral("two"));
    t.clock.runAll();
    ASSERT_EQ(t.desktop.posted.size(), 2u);
}

// The rows fix the preference among these three: Chrome before Firefox, Firefox before Chromium,
// in whatever order they are listed as running. Case is ignored when matching, but the application
// is returned with its own spelling, as "CHROMIUM" shows.
TEST(Browsers, FirstOfTheListWinsWhateverIsFrontmost) {
    const struct {
        const char* name;
        QList<RunningApplication> running;
        std::optional<RunningApplication> browser;
    } cases[] = {
        {"none", {terminal, mail}, std::nullopt},
        {"firefox", {terminal, firefox}, firefox},
        {"chromium after firefox", {chromium, firefox}, firefox},
        {"chrome first", {firefox, chromium, chrome}, chrome},
        {"case does not matter",
         {RunningApplication{9, 9, "CHROMIUM"}},
         RunningApplication{9, 9, "CHROMIUM"}},
    };
    for (const auto& c : cases) {
        Typing t;
        t.desktop.running = c.running;
        // Chromium is in front in every row, even where it is not running or a preferred browser
        // is. Picking the frontmost application by mistake would fail the rows that expect none,
        // Firefox or Chrome.
        t.desktop.frontmost = chromium;
        EXPECT_EQ(t.actions.firstRunningBrowser(), c.browser) << c.name;
    }
}

TEST(TypeToBrowser, TextThenKeyToTheBrowserWithoutActivating) {
    Typing t;
    t.desktop.running = {terminal, firefox};
    t.actions.typeToBrowser(QStringLiteral("user@example.org"), FollowKey::tab);
    t.clock.runAll();
    EXPECT_TRUE(t.desktop.activated.empty());
    // The text and the key are two posts, and both name the browser as their target. That is what
    // lets the browser receive them without being brought forward, unlike typing to the previous
    // application, where no target is given.
    ASSERT_EQ(t.desktop.posted.size(), 2u);
    EXPECT_EQ(t.desktop.posted[0].text, U"user@example.org");
    EXPECT_EQ(t.desktop.posted[0].target, firefox);
    EXPECT_EQ(t.desktop.posted[1].key, FollowKey::tab);
    EXPECT_EQ(t.desktop.posted[1].target, firefox);
}

TEST(TypeToBrowser, NothingWithoutABrowserOrPermission) {
    Typing t;
    t.desktop.running = {terminal};
    t.actions.typeToBrowser(QStringLiteral("x"), FollowKey::tab);
    // From here a browser is available, so the second call can only be stopped by the missing
    // permission.
    t.desktop.running = {firefox};
    t.desktop.trusted = false;
    t.actions.typeToBrowser(QStringLiteral("x"), FollowKey::tab);
    EXPECT_TRUE(t.desktop.posted.empty());
}

// Where the desktop lists no windows, no browser can be picked: nothing is typed anywhere, and
// the window says why.
TEST(TypeToBrowser, ADesktopWithoutAWindowListCannotPickTheBrowser) {
    Typing t;
    t.desktop.listsWindows = false;
    // Firefox is running all the same, so the outcome must come from the missing window list and
    // not from a search that found no browser.
    t.desktop.running = {firefox};
    std::optional<TypeOutcome> outcome;
    t.actions.typeToBrowser(QStringLiteral("x"), FollowKey::tab,
                            [&outcome](const TypeResult& r) { outcome = r.outcome; });
    // The clock has not been run, so the outcome must already have been reported by the time the
    // call returned.
    EXPECT_EQ(outcome, TypeOutcome::cannotPickBrowser);
    EXPECT_TRUE(t.desktop.posted.empty());
    EXPECT_TRUE(t.desktop.activated.empty());
}

// Each way an action ends is reported, so the window can say why nothing was typed.
TEST(TypeOutcomes, EveryEndIsReported) {
    enum class Action { previousApp, browser };
    const struct {
        const char* name;
        Action action;
        QString text;
        bool trusted;
        bool cameFrom; // the user came from the terminal
        int pollsUntilFrontmost;
        QList<RunningApplication> running;
        TypeOutcome outcome;
    } cases[] = {
        {"typed to the previous app",
         Action::previousApp,
         "x",
         true,
         true,
         0,
         {},
         TypeOutcome::typed},
        {"nothing selected",
         Action::previousApp,
         "",
         true,
         true,
         0,
         {},
         TypeOutcome::nothingSelected},
        {"no app before this one",
         Action::previousApp,
         "x",
         true,
         false,
         0,
         {},
         TypeOutcome::noPreviousApp},
        {"never came forward",
         Action::previousApp,
         "x",
         true,
         true,
         -1,
         {},
         TypeOutcome::neverCameForward},
        {"no permission", Action::previousApp, "x", false, true, 0, {}, TypeOutcome::untrusted},
        {"typed to the browser",
         Action::browser,
         "x",
         true,
         false,
         0,
         {firefox},
         TypeOutcome::typed},
        {"only the key",
         Action::browser,
         "",
         true,
         false,
         0,
         {firefox},
         TypeOutcome::nothingSelected},
        {"no browser", Action::browser, "x", true, false, 0, {terminal}, TypeOutcome::noBrowser},
        {"no permission for the browser",
         Action::browser,
         "x",
         false,
         false,
         0,
         {firefox},
         TypeOutcome::untrusted},
    };
    for (const auto& c : cases) {
        Typing t;
        t.desktop.trusted = c.trusted;
        t.desktop.running = c.running;
        // Without these two activations the tracker has recorded nothing, which is what the row
        // expecting noPreviousApp relies on. With them, the terminal is the previous application
        // and the editor is in front.
        if (c.cameFrom) {
            t.desktop.userActivates(terminal);
            t.desktop.userActivates(editorApp);
        }
        t.desktop.pollsUntilFrontmost = c.pollsUntilFrontmost;
        std::vector<TypeOutcome> outcomes;
        auto done = [&outcomes](const TypeResult& result) {
            outcomes.push_back(result.outcome);
        };
        if (c.action == Action::previousApp) {
            t.actions.typeToPreviousApp(c.text, done);
        } else {
            t.actions.typeToBrowser(c.text, FollowKey::tab, done);
        }
        // Rows that wait need the clock to reach their end: the one that never comes forward
        // reports only once its deadline has passed.
        t.clock.runAll();
        EXPECT_EQ(outcomes, std::vector<TypeOutcome>{c.outcome}) << c.name;
    }
}

// Before anything is activated or typed: the whole text must be typable, the desktop ready, and
// the shortcut's modifiers let go of. Otherwise nothing at all happens, and the window learns why.
TEST(TypeGates, NothingHappensUnlessTheWholeTextCanGoOut) {
    // In the row with "Grüße 🙂 ü" the desktop lists ü, 🙂 and ß as untypable, but the result is
    // "üß🙂": the characters come in the order the text first uses them, and the second ü is not
    // repeated. The readiness has three states: true, false, and no value for a desktop that gives
    // no answer. A modifier count of -1 means the keys are not let go of at all.
    enum class Action { previousApp, browser };
    const struct {
        const char* name;
        Action action;
        QString text;
        std::u32string cannotType;
        std::optional<bool> ready;
        int looksWhileModifiersHeld;
        TypeResult result;
        bool typed;
    } cases[] = {
        {"all typable", Action::previousApp, "ab", U"", true, 0, {TypeOutcome::typed, {}}, true},
        {"some characters not on the layout",
         Action::previousApp,
         QString::fromUtf8("Grüße 🙂 ü"),
         U"ü🙂ß",
         true,
         0,
         {TypeOutcome::cannotType, U"üß🙂"},
         false},
        {"the browser too",
         Action::browser,
         QString::fromUtf8("日本"),
         U"本",
         true,
         0,
         {TypeOutcome::cannotType, U"本"},
         false},
        {"the desktop refuses",
         Action::previousApp,
         "ab",
         U"",
         false,
         0,
         {TypeOutcome::refused, {}},
         false},
        {"modifiers let go of within the deadline",
         Action::previousApp,
         "ab",
         U"",
         true,
         40, // 40 looks, 20 ms apart: 800 ms
         {TypeOutcome::typed, {}},
         true},
        {"modifiers held past the deadline",
         Action::browser,
         "ab",
         U"",
         true,
         -1,
         {TypeOutcome::modifiersHeld, {}},
         false},
        {"the desktop never answers", Action::previousApp, "ab", U"", std::nullopt, 0, {}, false},
    };
    for (const auto& c : cases) {
        Typing t;
        t.desktop.userActivates(terminal);
        t.desktop.userActivates(editorApp);
        // Both kinds of target are available in every row, so a row that types nothing was stopped
        // by one of the gates and not by a missing application.
        t.desktop.running = {firefox};
        t.desktop.cannotType = c.cannotType;
        t.desktop.ready = c.ready;
        t.desktop.looksWhileModifiersHeld = c.looksWhileModifiersHeld;
        std::vector<TypeResult> results;
        auto done = [&results](const TypeResult& result) {
            results.push_back(result);
        };
        const auto start = t.clock.now();
        if (c.action == Action::previousApp) {
            t.actions.typeToPreviousApp(c.text, done);
        } else {
            t.actions.typeToBrowser(c.text, FollowKey::tab, done);
        }
        t.clock.runAll();
        // When the desktop gives no answer the action stays pending and reports nothing, so the
        // result in that row of the table is not compared.
        if (c.ready) {
            EXPECT_EQ(results, std::vector<TypeResult>{c.result}) << c.name;
        } else {
            EXPECT_TRUE(results.empty()) << c.name;
        }
        EXPECT_EQ(!t.desktop.posted.empty(), c.typed) << c.name;
        // Only a text that goes out to the previous application may activate anything. The browser
        // is typed to in the background, so its rows expect no activation even if they succeed.
        EXPECT_EQ(!t.desktop.activated.empty(), c.typed && c.action == Action::previousApp)
            << c.name << ": nothing may be activated before the text can go out";
        // The two waits follow one another, first for the modifiers and then for the target, so
        // their deadlines add up to the longest an action may take on the fake clock.
        EXPECT_LE(t.clock.now() - start,
                  TypeActions::modifierDeadline + TypeActions::activationDeadline)
            << c.name;
        // Whether the characters can be typed has to be checked before the desktop is asked to get
        // ready, because getting ready may put a question to the user. Swapping the two steps
        // would make this count non-zero.
        if (!c.cannotType.empty()) {
            EXPECT_EQ(t.desktop.prepared, 0) << c.name << ": no approval asked for in vain";
        }
    }
}

} // namespace
} // namespace veilnote::typing
