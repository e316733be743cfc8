// The window states of the editor view, apart from drawing: Locked until the password sheet has
// gone, then Unlocked, or Abandoned for good when the sheet went without accepting a password.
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

private:
    void setAborted(bool value);

    Binding<VeilnoteDocument> document_;
    Actions actions_;
    bool needsPassword_ = true;
    bool aborted_ = false;
    bool unlocked_ = false;
    bool relocked_ = false;
};

} // namespace veilnote
