// The keys of the texts only the windows show: menus, buttons, questions, the bars and the
// status line. Looked up with localized() (veilnote/document/strings.h), like every text.
#pragma once

#include "veilnote/document/strings.h"

namespace veilnote::keys {
// Password sheets
inline constexpr const char* cancel = QT_TRANSLATE_NOOP("Veilnote", "cancel");
// QT_TRANSLATE_NOOP yields its second argument unchanged, so the constant holds the key and not
// the text shown; the first argument only tells Qt's lupdate the context. Translations are filed
// under the exact words of the key: reworded here alone, it no longer matches them.
inline constexpr const char* set = QT_TRANSLATE_NOOP("Veilnote", "set");
inline constexpr const char* decrypt = QT_TRANSLATE_NOOP("Veilnote", "decrypt");
inline constexpr const char* unlocking = QT_TRANSLATE_NOOP("Veilnote", "unlocking");
inline constexpr const char* settingPassword = QT_TRANSLATE_NOOP("Veilnote", "setting password");

// Editor window
inline constexpr const char* setPasswordMenu = QT_TRANSLATE_NOOP("Veilnote", "set password menu");
// Three keys rather than one with a marker: the plain form and the forms with Tab and Return can
// each be worded as a whole in a translation.
inline constexpr const char* typeToApp = QT_TRANSLATE_NOOP("Veilnote", "type to app");
inline constexpr const char* typePlusTab = QT_TRANSLATE_NOOP("Veilnote", "type plus tab");
inline constexpr const char* typePlusReturn = QT_TRANSLATE_NOOP("Veilnote", "type plus return");
// Narrower than the constant's name: the key speaks of a selection to type, so it does not suit
// other commands that need a selection.
inline constexpr const char* nothingSelected =
    QT_TRANSLATE_NOOP("Veilnote", "nothing selected to type");
inline constexpr const char* noPreviousApp =
    QT_TRANSLATE_NOOP("Veilnote", "no previous application to type into");
inline constexpr const char* appNotInFront =
    QT_TRANSLATE_NOOP("Veilnote", "application did not come to the front");
inline constexpr const char* cannotPickBrowser =
    QT_TRANSLATE_NOOP("Veilnote", "desktop cannot pick the browser");
inline constexpr const char* noBrowser = QT_TRANSLATE_NOOP("Veilnote", "no browser running");
// The marker belongs to the key. Look the text up first and fill in the value afterwards: a key
// with the characters already in it matches no translation.
inline constexpr const char* cannotTypeCharacters =
    QT_TRANSLATE_NOOP("Veilnote", "cannot type characters %1");
inline constexpr const char* modifiersStillHeld =
    QT_TRANSLATE_NOOP("Veilnote", "modifier keys still held");
inline constexpr const char* tools = QT_TRANSLATE_NOOP("Veilnote", "tools");
// Separate from encrypt, the file tool's own key: rewording one leaves the other as it is.
inline constexpr const char* encryptFile = QT_TRANSLATE_NOOP("Veilnote", "encrypt file");
inline constexpr const char* decryptFile = QT_TRANSLATE_NOOP("Veilnote", "decrypt file");

// File tool
inline constexpr const char* encrypt = QT_TRANSLATE_NOOP("Veilnote", "encrypt");
inline constexpr const char* encryptedFilesFilter =
    QT_TRANSLATE_NOOP("Veilnote", "encrypted files");

// Document machinery of the desktop: menus, file dialogs, prompts
inline constexpr const char* fileMenu = QT_TRANSLATE_NOOP("Veilnote", "file menu");
inline constexpr const char* editMenu = QT_TRANSLATE_NOOP("Veilnote", "edit menu");
inline constexpr const char* newDocument = QT_TRANSLATE_NOOP("Veilnote", "new document");
inline constexpr const char* openDocument = QT_TRANSLATE_NOOP("Veilnote", "open document");
inline constexpr const char* saveDocument = QT_TRANSLATE_NOOP("Veilnote", "save document");
inline constexpr const char* saveDocumentAs = QT_TRANSLATE_NOOP("Veilnote", "save document as");
inline constexpr const char* closeWindow = QT_TRANSLATE_NOOP("Veilnote", "close window");
inline constexpr const char* quit = QT_TRANSLATE_NOOP("Veilnote", "quit");
inline constexpr const char* undo = QT_TRANSLATE_NOOP("Veilnote", "undo");
inline constexpr const char* redo = QT_TRANSLATE_NOOP("Veilnote", "redo");
inline constexpr const char* cut = QT_TRANSLATE_NOOP("Veilnote", "cut");
inline constexpr const char* copy = QT_TRANSLATE_NOOP("Veilnote", "copy");
inline constexpr const char* paste = QT_TRANSLATE_NOOP("Veilnote", "paste");
inline constexpr const char* selectAll = QT_TRANSLATE_NOOP("Veilnote", "select all");
inline constexpr const char* untitled = QT_TRANSLATE_NOOP("Veilnote", "untitled");
// Here the constant and its key share no word. When tracing a text from a translation back to the
// code, search for the key's words, not for a similar constant.
inline constexpr const char* documentFilter = QT_TRANSLATE_NOOP("Veilnote", "veilnote documents");
inline constexpr const char* allFilesFilter = QT_TRANSLATE_NOOP("Veilnote", "all files");
inline constexpr const char* openFailed =
    QT_TRANSLATE_NOOP("Veilnote", "document could not be opened");
inline constexpr const char* saveFailed =
    QT_TRANSLATE_NOOP("Veilnote", "document could not be saved");
inline constexpr const char* saveChanges = QT_TRANSLATE_NOOP("Veilnote", "save changes");
// Not the same entry as saveDocument: a button beside a question and a menu command often need
// different words in other languages.
inline constexpr const char* saveButton = QT_TRANSLATE_NOOP("Veilnote", "save button");
inline constexpr const char* discardButton = QT_TRANSLATE_NOOP("Veilnote", "discard button");
// A second entry beside cancel, which belongs to the password sheets. A change to the wording of
// Cancel has to be made under both keys.
inline constexpr const char* cancelButton = QT_TRANSLATE_NOOP("Veilnote", "cancel button");
// Differs from unlock by its marker: this one names what is unlocked, the other stands alone. Used
// without a value, it would show a bare %1.
inline constexpr const char* unlockDocument = QT_TRANSLATE_NOOP("Veilnote", "unlock %1");
inline constexpr const char* setPasswordFor =
    QT_TRANSLATE_NOOP("Veilnote", "set a password for %1");
inline constexpr const char* lock = QT_TRANSLATE_NOOP("Veilnote", "lock");
inline constexpr const char* unlock = QT_TRANSLATE_NOOP("Veilnote", "unlock");
inline constexpr const char* documentLocked = QT_TRANSLATE_NOOP("Veilnote", "document locked");
inline constexpr const char* lockFailed =
    QT_TRANSLATE_NOOP("Veilnote", "document could not be locked");

// Everyday editing: menus, find and replace, the status bar, questions
inline constexpr const char* hidePassword = QT_TRANSLATE_NOOP("Veilnote", "hide password");
inline constexpr const char* showPassword = QT_TRANSLATE_NOOP("Veilnote", "show password");
// Near to keepMyPassword and takeMine but not interchangeable: this key does not say what is kept,
// the second speaks of a password and the third belongs to the merge window.
inline constexpr const char* keepMine = QT_TRANSLATE_NOOP("Veilnote", "keep mine");
inline constexpr const char* reloadFromDisk = QT_TRANSLATE_NOOP("Veilnote", "reload from disk");
inline constexpr const char* goneFromDisk = QT_TRANSLATE_NOOP("Veilnote", "gone from disk");
// Shares its first words with changedOnDisk and changedOnDiskDetail. Keys are matched whole, so
// the three are independent entries, and this one is the wording for the bar.
inline constexpr const char* changedOnDiskBar =
    QT_TRANSLATE_NOOP("Veilnote", "changed on disk bar");
inline constexpr const char* compareWithDisk = QT_TRANSLATE_NOOP("Veilnote", "compare with disk");
inline constexpr const char* versionOnDisk = QT_TRANSLATE_NOOP("Veilnote", "version on disk");
// Sync conflicts: a copy another machine's save left beside the document
inline constexpr const char* conflictCopyBar = QT_TRANSLATE_NOOP("Veilnote", "conflict copy %1 %2");
inline constexpr const char* compareAndMerge = QT_TRANSLATE_NOOP("Veilnote", "compare and merge");
inline constexpr const char* conflictLater = QT_TRANSLATE_NOOP("Veilnote", "conflict later");
inline constexpr const char* copyPassword = QT_TRANSLATE_NOOP("Veilnote", "copy password %1");
inline constexpr const char* mergedCopyGoesOnSave =
    QT_TRANSLATE_NOOP("Veilnote", "merged copy goes on save %1");
// In this group "copy" is the file left beside the document, not the clipboard command behind the
// key copy. A translation that takes it for the verb would be wrong.
inline constexpr const char* copyTrashed = QT_TRANSLATE_NOOP("Veilnote", "copy trashed %1");
// The failure has its own key instead of a "not" added to copyTrashed, since other languages may
// build the negative differently.
inline constexpr const char* copyNotTrashed = QT_TRANSLATE_NOOP("Veilnote", "copy not trashed %1");
inline constexpr const char* copyChangedSinceMerge =
    QT_TRANSLATE_NOOP("Veilnote", "copy changed since merge %1");
inline constexpr const char* versionNotKept = QT_TRANSLATE_NOOP("Veilnote", "version not kept %1");
inline constexpr const char* keepingVersion = QT_TRANSLATE_NOOP("Veilnote", "keeping version");
inline constexpr const char* historyMenu = QT_TRANSLATE_NOOP("Veilnote", "history menu");
inline constexpr const char* versionRestored = QT_TRANSLATE_NOOP("Veilnote", "version restored");
inline constexpr const char* recoveryFailed = QT_TRANSLATE_NOOP("Veilnote", "recovery failed");
// Distinct from discardButton, and paired with restoreChanges on the next line: the two should
// read as opposite answers to one question.
inline constexpr const char* discardChanges = QT_TRANSLATE_NOOP("Veilnote", "discard changes");
inline constexpr const char* restoreChanges = QT_TRANSLATE_NOOP("Veilnote", "restore changes");
// A key ending in "detail" is for the longer explanation beside a short text, as
// changedOnDiskDetail is to changedOnDisk. Keep such pairs in step when the meaning of one
// changes.
inline constexpr const char* unsavedChangesDetail =
    QT_TRANSLATE_NOOP("Veilnote", "unsaved changes detail");
inline constexpr const char* unsavedChangesFound =
    QT_TRANSLATE_NOOP("Veilnote", "unsaved changes found");
inline constexpr const char* unsavedChangesOtherPassword =
    QT_TRANSLATE_NOOP("Veilnote", "unsaved changes under another password %1");
inline constexpr const char* loadingProgress = QT_TRANSLATE_NOOP("Veilnote", "loading progress");
inline constexpr const char* chooseFileToEncrypt =
    QT_TRANSLATE_NOOP("Veilnote", "choose file to encrypt");
inline constexpr const char* chooseFileToDecrypt =
    QT_TRANSLATE_NOOP("Veilnote", "choose file to decrypt");
inline constexpr const char* viewMenu = QT_TRANSLATE_NOOP("Veilnote", "view menu");
inline constexpr const char* typeMenu = QT_TRANSLATE_NOOP("Veilnote", "type menu");
inline constexpr const char* openRecent = QT_TRANSLATE_NOOP("Veilnote", "open recent");
inline constexpr const char* keepRecent = QT_TRANSLATE_NOOP("Veilnote", "keep recent list");
// Clearing and keeping are different things in EditorSettings: clearRecentFiles empties the list
// and leaves the switch on, while setKeepsRecentFiles(false) also forgets the dialog folders.
inline constexpr const char* clearRecent = QT_TRANSLATE_NOOP("Veilnote", "clear recent list");
inline constexpr const char* changePassword = QT_TRANSLATE_NOOP("Veilnote", "change password");
// The variant that names the document. It is a key of its own because changePassword has no marker
// to fill.
inline constexpr const char* changePasswordOf =
    QT_TRANSLATE_NOOP("Veilnote", "change the password of %1");
inline constexpr const char* compatibleFormat =
    QT_TRANSLATE_NOOP("Veilnote", "compatible with older versions");
inline constexpr const char* compatibleFormatDetail =
    QT_TRANSLATE_NOOP("Veilnote", "compatible with older versions detail");
inline constexpr const char* repeatNewPassword =
    QT_TRANSLATE_NOOP("Veilnote", "repeat new password");
// Says that the change waits for a save. formatAtNextSave tells the same of the format, so the two
// are best worded alike.
inline constexpr const char* passwordAtNextSave =
    QT_TRANSLATE_NOOP("Veilnote", "password at next save");
// The key reads "find text" although the constant ends in Menu, and replaceMenu follows the same
// pattern.
inline constexpr const char* findMenu = QT_TRANSLATE_NOOP("Veilnote", "find text");
inline constexpr const char* findNext = QT_TRANSLATE_NOOP("Veilnote", "find next");
inline constexpr const char* findPrevious = QT_TRANSLATE_NOOP("Veilnote", "find previous");
inline constexpr const char* replaceMenu = QT_TRANSLATE_NOOP("Veilnote", "replace text");
// Title and command differ only by the last word of the key; mixing up the constants still
// compiles and shows the wrong one.
inline constexpr const char* goToLineTitle = QT_TRANSLATE_NOOP("Veilnote", "go to line title");
inline constexpr const char* goToLine = QT_TRANSLATE_NOOP("Veilnote", "go to line");
inline constexpr const char* lineNumber = QT_TRANSLATE_NOOP("Veilnote", "line number of %1");
inline constexpr const char* wordWrap = QT_TRANSLATE_NOOP("Veilnote", "word wrap");
inline constexpr const char* zoomIn = QT_TRANSLATE_NOOP("Veilnote", "zoom in");
inline constexpr const char* zoomOut = QT_TRANSLATE_NOOP("Veilnote", "zoom out");
inline constexpr const char* resetZoom = QT_TRANSLATE_NOOP("Veilnote", "reset zoom");
inline constexpr const char* chooseFont = QT_TRANSLATE_NOOP("Veilnote", "choose font");
inline constexpr const char* lineAndColumn = QT_TRANSLATE_NOOP("Veilnote", "line %1, column %2");
inline constexpr const char* changedOnDisk = QT_TRANSLATE_NOOP("Veilnote", "changed on disk");
inline constexpr const char* changedOnDiskDetail =
    QT_TRANSLATE_NOOP("Veilnote", "changed on disk detail");
inline constexpr const char* overwrite = QT_TRANSLATE_NOOP("Veilnote", "overwrite");
inline constexpr const char* saveElsewhere = QT_TRANSLATE_NOOP("Veilnote", "save elsewhere");
// This key and the next two keep three cases apart: the password did change, it may have changed,
// and the file was not checked. Merging them would claim more than is known.
inline constexpr const char* passwordChangedOnDisk =
    QT_TRANSLATE_NOOP("Veilnote", "password changed on disk");
inline constexpr const char* passwordMaybeChangedOnDisk =
    QT_TRANSLATE_NOOP("Veilnote", "password maybe changed on disk");
inline constexpr const char* fileNotCheckedOnDisk =
    QT_TRANSLATE_NOOP("Veilnote", "file not checked on disk");
inline constexpr const char* passwordChangedOnDiskDetail =
    QT_TRANSLATE_NOOP("Veilnote", "password changed on disk detail");
inline constexpr const char* useItsPassword = QT_TRANSLATE_NOOP("Veilnote", "use its password");
inline constexpr const char* keepMyPassword = QT_TRANSLATE_NOOP("Veilnote", "keep my password");
inline constexpr const char* passwordOnDisk = QT_TRANSLATE_NOOP("Veilnote", "password on disk");
inline constexpr const char* replaceExisting = QT_TRANSLATE_NOOP("Veilnote", "replace existing %1");
// The short answer to replaceExisting, which carries the name. It concerns a file, whereas
// replaceOnce and replaceAll concern text.
inline constexpr const char* replaceFile = QT_TRANSLATE_NOOP("Veilnote", "replace file");
inline constexpr const char* matchCase = QT_TRANSLATE_NOOP("Veilnote", "match case");
inline constexpr const char* wholeWords = QT_TRANSLATE_NOOP("Veilnote", "whole words");
inline constexpr const char* findPlaceholder = QT_TRANSLATE_NOOP("Veilnote", "find placeholder");
inline constexpr const char* replaceWith = QT_TRANSLATE_NOOP("Veilnote", "replace with");
inline constexpr const char* closeFindBar = QT_TRANSLATE_NOOP("Veilnote", "close find bar");
inline constexpr const char* replaceOnce = QT_TRANSLATE_NOOP("Veilnote", "replace once");
inline constexpr const char* replaceAll = QT_TRANSLATE_NOOP("Veilnote", "replace all");
inline constexpr const char* searchWrapped = QT_TRANSLATE_NOOP("Veilnote", "search wrapped");
inline constexpr const char* notFound = QT_TRANSLATE_NOOP("Veilnote", "not found");
// Marked with %1 and not as one of Qt's plural texts (%n), so the number does not choose a form:
// one wording has to serve both 1 and 12.
inline constexpr const char* replacedCount = QT_TRANSLATE_NOOP("Veilnote", "replaced %1");
inline constexpr const char* writtenTo = QT_TRANSLATE_NOOP("Veilnote", "written to %1");
inline constexpr const char* checkingPassword =
    QT_TRANSLATE_NOOP("Veilnote", "checking the password");
// The percentage comes first and the seconds second: 40 and 12 mean 40 percent done or so and 12
// seconds to go. Swapped arguments would still give a plausible text, so the mistake is easy to
// miss.
inline constexpr const char* progressLeft =
    QT_TRANSLATE_NOOP("Veilnote", "%1 percent, %2 seconds left");
// File names may hold a percent sign. With "a%1" and "b" filled in by two chained arg() calls, the
// second replaces the marker inside the first name and gives "ab to %2"; one call, arg(a, b),
// fills both at once.
inline constexpr const char* toolFiles = QT_TRANSLATE_NOOP("Veilnote", "%1 to %2");
inline constexpr const char* costlyKeyDetail = QT_TRANSLATE_NOOP("Veilnote", "costly key detail");
inline constexpr const char* openAnyway = QT_TRANSLATE_NOOP("Veilnote", "open anyway");
// Four keys begin with the same word: this one, its detail, reload and reloading. The first two
// warn of the loss, reload is the action and reloading tells that it is under way.
inline constexpr const char* reloadDiscards = QT_TRANSLATE_NOOP("Veilnote", "reload discards");
inline constexpr const char* reloadDiscardsDetail =
    QT_TRANSLATE_NOOP("Veilnote", "reload discards detail");
inline constexpr const char* reload = QT_TRANSLATE_NOOP("Veilnote", "reload");
inline constexpr const char* checkingFileOnDisk =
    QT_TRANSLATE_NOOP("Veilnote", "checking file on disk");
inline constexpr const char* reloading = QT_TRANSLATE_NOOP("Veilnote", "reloading");

// The original format's documents and containers, whose key is quick to guess
inline constexpr const char* originalFormatDocument =
    QT_TRANSLATE_NOOP("Veilnote", "original format document");
// Documents and other encrypted files have separate texts, so a change to what is said about the
// original format belongs in both.
inline constexpr const char* originalFormatFile =
    QT_TRANSLATE_NOOP("Veilnote", "original format file");
// The 6 is written into the key instead of a marker, here and in formatAtNextSave: another format
// number would need new keys and new translations.
inline constexpr const char* upgradeFormat = QT_TRANSLATE_NOOP("Veilnote", "upgrade to format 6");
// The answer that EditorSettings::declineUpgrade records, after which upgradeDeclined returns true
// for that path.
inline constexpr const char* notNow = QT_TRANSLATE_NOOP("Veilnote", "not now");
inline constexpr const char* upgradingFormat = QT_TRANSLATE_NOOP("Veilnote", "upgrading format");
inline constexpr const char* formatAtNextSave =
    QT_TRANSLATE_NOOP("Veilnote", "format 6 at next save");

// The merge window: two versions of a document compared, their differences taken or decided
inline constexpr const char* mergeVersions = QT_TRANSLATE_NOOP("Veilnote", "merge versions");
inline constexpr const char* compareVersions = QT_TRANSLATE_NOOP("Veilnote", "compare versions");
inline constexpr const char* thisDocument = QT_TRANSLATE_NOOP("Veilnote", "this document");
inline constexpr const char* comparingVersions =
    QT_TRANSLATE_NOOP("Veilnote", "comparing versions");
inline constexpr const char* differencesList = QT_TRANSLATE_NOOP("Veilnote", "differences list");
// For a difference on one side only: "here" in this key, "there" in the next. hunkClash is for a
// change on both sides, and hunkDiffers names no side at all.
inline constexpr const char* hunkChangedHere =
    QT_TRANSLATE_NOOP("Veilnote", "line %1 changed here");
inline constexpr const char* hunkChangedThere =
    QT_TRANSLATE_NOOP("Veilnote", "line %1 changed there");
inline constexpr const char* hunkClash = QT_TRANSLATE_NOOP("Veilnote", "line %1 changed on both");
inline constexpr const char* hunkDiffers = QT_TRANSLATE_NOOP("Veilnote", "line %1 differs");
// Both markers stand for pieces of text, so the sentence around them must suit each combination,
// for example a changed line with any of the five choices below.
inline constexpr const char* hunkAndChoice = QT_TRANSLATE_NOOP("Veilnote", "hunk %1 as %2");
// The five choice keys describe a state ("mine taken"), while takeMine, takeTheirs and takeBoth
// further down name the action that leads to it.
inline constexpr const char* choiceUndecided = QT_TRANSLATE_NOOP("Veilnote", "undecided");
inline constexpr const char* choiceMine = QT_TRANSLATE_NOOP("Veilnote", "mine taken");
inline constexpr const char* choiceTheirs = QT_TRANSLATE_NOOP("Veilnote", "theirs taken");
inline constexpr const char* choiceBoth = QT_TRANSLATE_NOOP("Veilnote", "both taken");
inline constexpr const char* choiceEdited = QT_TRANSLATE_NOOP("Veilnote", "edited by hand");
// Mine is %1 and theirs %2. Both values look alike, so only the order of the arguments keeps the
// sides apart.
inline constexpr const char* takenWithoutAsking =
    QT_TRANSLATE_NOOP("Veilnote", "taken %1 from mine %2 from theirs");
inline constexpr const char* noCommonAncestor = QT_TRANSLATE_NOOP("Veilnote", "no common ancestor");
// What is left comes first and the total second: with 5 clashes of which 3 are decided, the values
// are 2 and 5. clashesDecided is for none left, noClashes for none to begin with.
inline constexpr const char* clashesLeft = QT_TRANSLATE_NOOP("Veilnote", "clashes left %1 of %2");
inline constexpr const char* clashesDecided = QT_TRANSLATE_NOOP("Veilnote", "clashes decided");
inline constexpr const char* noClashes = QT_TRANSLATE_NOOP("Veilnote", "no clashes");
inline constexpr const char* differencesCount =
    QT_TRANSLATE_NOOP("Veilnote", "differences count %1");
// Saves showing differencesCount with a 0 when the two versions do not differ.
inline constexpr const char* sameText = QT_TRANSLATE_NOOP("Veilnote", "same text");
inline constexpr const char* linesShownInPart =
    QT_TRANSLATE_NOOP("Veilnote", "lines shown in part");
inline constexpr const char* resultTooLong = QT_TRANSLATE_NOOP("Veilnote", "result too long");
inline constexpr const char* resultLabel = QT_TRANSLATE_NOOP("Veilnote", "merge result");
inline constexpr const char* resultPlaceholder =
    QT_TRANSLATE_NOOP("Veilnote", "merge result placeholder");
inline constexpr const char* takeMine = QT_TRANSLATE_NOOP("Veilnote", "take mine");
inline constexpr const char* takeTheirs = QT_TRANSLATE_NOOP("Veilnote", "take theirs");
inline constexpr const char* takeBoth = QT_TRANSLATE_NOOP("Veilnote", "take both");
// Clashes are the differences changed on both sides, so stepping by clash passes over the others;
// nextDifference and previousDifference have their own keys for that reason.
inline constexpr const char* nextClash = QT_TRANSLATE_NOOP("Veilnote", "next clash");
inline constexpr const char* previousClash = QT_TRANSLATE_NOOP("Veilnote", "previous clash");
inline constexpr const char* nextDifference = QT_TRANSLATE_NOOP("Veilnote", "next difference");
inline constexpr const char* previousDifference =
    QT_TRANSLATE_NOOP("Veilnote", "previous difference");
// Joins a label to its key combination, the label as %1. A translation can move the combination to
// the front without a change to the code.
inline constexpr const char* withShortcut = QT_TRANSLATE_NOOP("Veilnote", "%1 with shortcut %2");
inline constexpr const char* mergeButton = QT_TRANSLATE_NOOP("Veilnote", "merge button");
inline constexpr const char* removeTheCopy = QT_TRANSLATE_NOOP("Veilnote", "remove the copy");

// The history window: a document's saved versions, one opened, compared or restored
inline constexpr const char* versionsOf = QT_TRANSLATE_NOOP("Veilnote", "saved versions of %1");
inline constexpr const char* savedVersions = QT_TRANSLATE_NOOP("Veilnote", "saved versions list");
// Marker numbers hold within one key only: the time kept is %1 here but %2 in
// versionOtherPassword, where %1 is taken by what the version is of.
inline constexpr const char* versionRow = QT_TRANSLATE_NOOP("Veilnote", "version kept %1 size %2");
// Kept apart from noVersions so that a search still running is not shown as one that found
// nothing.
inline constexpr const char* lookingForVersions =
    QT_TRANSLATE_NOOP("Veilnote", "looking for versions");
inline constexpr const char* noVersions = QT_TRANSLATE_NOOP("Veilnote", "no saved versions");
inline constexpr const char* openingVersion = QT_TRANSLATE_NOOP("Veilnote", "opening version");
inline constexpr const char* versionText = QT_TRANSLATE_NOOP("Veilnote", "version text");
inline constexpr const char* versionShownInPart =
    QT_TRANSLATE_NOOP("Veilnote", "version shown in part");
// Carries a marker, unlike openingVersion before it: a value has to be filled in, or the bare %1
// is shown.
inline constexpr const char* versionNotOpened =
    QT_TRANSLATE_NOOP("Veilnote", "version not opened %1");
inline constexpr const char* versionPasswordTitle =
    QT_TRANSLATE_NOOP("Veilnote", "version password title");
inline constexpr const char* versionOtherPassword =
    QT_TRANSLATE_NOOP("Veilnote", "version of %1 kept %2 other password");
// States the need, while enterItsPassword names the step that meets it; "its" is the version's
// password, which may differ from the document's present one.
inline constexpr const char* versionNeedsItsPassword =
    QT_TRANSLATE_NOOP("Veilnote", "version needs its password");
inline constexpr const char* enterItsPassword = QT_TRANSLATE_NOOP("Veilnote", "enter its password");
// Compares with the current text, whereas compareWithDisk compares with the file as it is on disk;
// the two can differ while there are unsaved changes.
inline constexpr const char* compareWithCurrent =
    QT_TRANSLATE_NOOP("Veilnote", "compare with current");
// The action; versionRestored reports it done. restoreChanges is another matter, since its key
// speaks of changes and not of a saved version.
inline constexpr const char* restoreVersion = QT_TRANSLATE_NOOP("Veilnote", "restore version");
inline constexpr const char* versionSavedAt = QT_TRANSLATE_NOOP("Veilnote", "version saved %1");
inline constexpr const char* currentText = QT_TRANSLATE_NOOP("Veilnote", "current text");

} // namespace veilnote::keys
