// The window states of the editor view, apart from drawing: NeedsPassword until the password
// sheet has gone, then Unlocked, or Abandoned when the sheet went without accepting a password. An
// opened document stays Abandoned for good. A new one, which has no password and so can never be
// saved, may ask for one again (offerNewPassword): given one, it is Unlocked and empty.
// An Unlocked window can be locked again (Relocked); its sheet then may come and go until it
// accepts the password, and the window is never abandoned, since its document holds text.
#pragma once

#include "veilnote/document/binding.h"
#include "veilnote/document/veilnote_document.h"

#include <functional>

namespace veilnote {

class EditorStateLogic {
public:
    struct Actions {
        std::function<void()> markDocumentClean;
        std::function<void(bool)> abortedChanged; // for the view: disable the text area
    };

    EditorStateLogic(Binding<VeilnoteDocument> document, Actions actions);

    bool needsPassword() const { return needsPassword_; }
    bool aborted() const { return aborted_; }
    bool unlocked() const { return unlocked_; }
    bool relocked() const { return relocked_; }

    // The sheet asks for a new password exactly when the document holds no container bytes.
    bool isNew() const;

    // Shared with the password sheet, which sets it when it accepts a password.
    Binding<bool> unlockedBinding();

    // The sheet has gone, whatever closed it.
    void sheetDisappeared();

    // The document of an Unlocked window was locked: the sheet is needed again. False, and
    // nothing changes, in any other state.
    bool lock();

    // An Abandoned new document asks for a password again: the sheet is needed. False, and
    // nothing changes, in any other state.
    bool offerNewPassword();
    bool canOfferNewPassword() const { return aborted_ && !needsPassword_ && isNew(); }

private:
    void setAborted(bool value);

    Binding<VeilnoteDocument> document_;
    Actions actions_;
    bool needsPassword_ = true;
    bool aborted_ = false;
    bool unlocked_ = false;
    bool relocked_ = false;
    bool offeredAgain_ = false;
};

} // namespace veilnote
