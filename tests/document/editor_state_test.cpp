// The editor's window states: Locked, then Unlocked or Abandoned for good.
#include "veilnote/document/editor_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veilnote {
namespace {

// Drives the editor's state logic without a window: the binding reads and writes a document held
// here, and the callbacks append a word each to one shared log. Tests play the password sheet by
// setting the unlocked binding, or not, and then reporting that the sheet has disappeared. That
// order matters, because the disappearance settles the outcome from whether the flag was set by
// then. The log shows which callbacks ran and in what sequence, and an empty one means that
// nothing was stored through the binding.
struct EditorFixture {
    // The lambdas hold this, so a copied or moved fixture would keep writing to the object it came
    // from. The tests build each fixture in place.
    explicit EditorFixture(VeilnoteDocument initial)
        : document(std::move(initial)),
          state(Binding<VeilnoteDocument>([this] { return document; },
                                          [this](VeilnoteDocument d) {
                                              // Only writes through the binding are logged. A test
                                              // that changes the document directly leaves no
                                              // entry.
                                              document = std::move(d);
                                              calls.emplace_back("store");
                                          }),
                {[this] { calls.emplace_back("clean"); },
                 [this](bool aborted) {
                     calls.emplace_back(aborted ? "disable" : "enable");
                 }}) {}

    // The document and the log are declared before the state, so they are constructed first and
    // destroyed last: the callbacks can reach them for as long as the state exists.
    VeilnoteDocument document;
    std::vector<std::string> calls;
    EditorStateLogic state;
};

TEST(EditorState, StartsLockedAndDoesNothingAtCreation) {
    EditorFixture f(VeilnoteDocument::fromFileContents("bytes"));
    EXPECT_TRUE(f.state.needsPassword());
    EXPECT_FALSE(f.state.aborted());
    EXPECT_FALSE(f.state.unlocked());
    EXPECT_TRUE(f.calls.empty()) << "the abort action must not run for the initial value";
}

// Only emptiness counts: an empty file is as new as a document that never had one, while a single
// byte that is no valid container already makes it an existing document.
TEST(EditorState, IsNewFollowsTheContainerBytes) {
    EXPECT_TRUE(EditorFixture(VeilnoteDocument{}).state.isNew());
    EXPECT_TRUE(EditorFixture(VeilnoteDocument::fromFileContents({})).state.isNew());
    EXPECT_FALSE(EditorFixture(VeilnoteDocument::fromFileContents("x")).state.isNew());
}

// With the flag set first, the disappearance is an ordinary close, even for a new document with no
// bytes.
TEST(EditorState, SheetThatUnlockedLeavesTheEditorAlone) {
    EditorFixture f(VeilnoteDocument{});
    f.state.unlockedBinding().set(true);
    f.state.sheetDisappeared();
    EXPECT_FALSE(f.state.needsPassword());
    EXPECT_FALSE(f.state.aborted());
    EXPECT_TRUE(f.calls.empty());
}

TEST(EditorState, AbandonedSheetReplacesTheTextThenCleans) {
    const QByteArray bytes("container bytes");
    EditorFixture f(VeilnoteDocument::fromFileContents(bytes));
    f.state.sheetDisappeared();
    EXPECT_TRUE(f.state.aborted());
    EXPECT_FALSE(f.state.needsPassword());
    EXPECT_EQ(f.document.plain, QStringLiteral("editor disabled"));
    EXPECT_EQ(f.document.cipher, bytes);
    EXPECT_TRUE(f.document.password.isEmpty()) << "a save keeps the stored bytes";
    // The order is part of the check: the editor is disabled before its text is replaced, and
    // clean follows the store so that it covers that change too.
    EXPECT_EQ(f.calls, (std::vector<std::string>{"disable", "store", "clean"}));

    f.state.sheetDisappeared(); // no way back, and no second abort
    EXPECT_TRUE(f.state.aborted());
    EXPECT_EQ(f.calls.size(), 3u);
}

// A new document given no password can never be saved: it may ask again. Cancelled, it stays
// as it was; given a password, it is an empty new document to write in. An opened document
// (it has its file to open again) cannot.
TEST(EditorState, AnAbandonedNewDocumentMayAskForAPasswordAgain) {
    EditorFixture opened(VeilnoteDocument::fromFileContents("container bytes"));
    opened.state.sheetDisappeared();
    EXPECT_FALSE(opened.state.canOfferNewPassword());
    // The query and the action must agree: a refused offer returns false and does not put the
    // window back to asking.
    EXPECT_FALSE(opened.state.offerNewPassword());

    EditorFixture f(VeilnoteDocument{});
    EXPECT_FALSE(f.state.offerNewPassword()) << "only once the first sheet went";
    f.state.sheetDisappeared();
    ASSERT_TRUE(f.state.aborted());
    EXPECT_EQ(f.document.plain, QStringLiteral("no password yet"));
    EXPECT_TRUE(f.state.canOfferNewPassword());

    ASSERT_TRUE(f.state.offerNewPassword());
    EXPECT_TRUE(f.state.needsPassword());
    // While the sheet is awaited there is nothing further to offer.
    EXPECT_FALSE(f.state.canOfferNewPassword());
    f.state.sheetDisappeared(); // cancelled again
    EXPECT_TRUE(f.state.aborted());
    EXPECT_FALSE(f.state.needsPassword());
    EXPECT_EQ(f.document.plain, QStringLiteral("no password yet"));

    ASSERT_TRUE(f.state.offerNewPassword());
    // Drops the entries of the two abandonments, so the comparison at the end sees only what
    // unlocking does.
    f.calls.clear();
    f.document.setPassword(QStringLiteral("pw")); // what the sheet does on accepting
    f.state.unlockedBinding().set(true);
    f.state.sheetDisappeared();
    EXPECT_FALSE(f.state.aborted());
    EXPECT_TRUE(f.state.unlocked());
    EXPECT_FALSE(f.state.needsPassword());
    EXPECT_TRUE(f.document.plain.isEmpty()) << "the placeholder is no text of the user's";
    // Unlike a first unlock, which logs nothing, this one has an abandonment to undo: the
    // placeholder is removed by a store while the editor is still disabled, and only then is it
    // enabled.
    EXPECT_EQ(f.calls, (std::vector<std::string>{"store", "enable", "clean"}));
}

TEST(EditorState, ALockedWindowWaitsForItsPasswordAndIsNeverAbandoned) {
    EditorFixture f(VeilnoteDocument{});
    // The window is still waiting for its first password here, and lock succeeds only from the
    // unlocked state.
    EXPECT_FALSE(f.state.lock()) << "nothing to lock before the first sheet has gone";
    f.state.unlockedBinding().set(true);
    f.state.sheetDisappeared();
    ASSERT_TRUE(f.state.lock());
    EXPECT_TRUE(f.state.needsPassword());
    EXPECT_TRUE(f.state.relocked());
    EXPECT_FALSE(f.state.unlocked());
    EXPECT_FALSE(f.state.lock()) << "already locked";

    // The same call that abandons a window at its first sheet. What differs is that this window
    // was unlocked before, which relocked records.
    f.state.sheetDisappeared(); // cancelled: still locked, and the sheet may come again
    EXPECT_TRUE(f.state.needsPassword());
    EXPECT_FALSE(f.state.aborted());
    EXPECT_TRUE(f.calls.empty()) << "the text is never replaced";

    f.state.unlockedBinding().set(true);
    f.state.sheetDisappeared();
    EXPECT_FALSE(f.state.needsPassword());
    // The mark goes with a successful unlock, which makes the next lock a fresh cycle.
    EXPECT_FALSE(f.state.relocked());
    EXPECT_TRUE(f.state.lock()) << "and it can be locked again";
}

// The sheet is gone in this case too, but without an unlock. Locking must not turn the final
// abandoned state back into one that asks for a password.
TEST(EditorState, AnAbandonedWindowCannotBeLocked) {
    EditorFixture f(VeilnoteDocument::fromFileContents("bytes"));
    f.state.sheetDisappeared();
    EXPECT_FALSE(f.state.lock());
    EXPECT_TRUE(f.state.aborted());
}

} // namespace
} // namespace veilnote
