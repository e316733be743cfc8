#include "veilnote/document/editor_state.h"

#include "veilnote/document/strings.h"

namespace veilnote {

EditorStateLogic::EditorStateLogic(Binding<VeilnoteDocument> document, Actions actions)
    : document_(std::move(document)), actions_(std::move(actions)) {}

bool EditorStateLogic::isNew() const {
    return document_.get().cipher.isEmpty();
}

Binding<bool> EditorStateLogic::unlockedBinding() {
    return Binding<bool>::to(unlocked_);
}

void EditorStateLogic::sheetDisappeared() {
    if (offeredAgain_) {
        offeredAgain_ = false;
        needsPassword_ = false;
        if (unlocked_) {
            // Its placeholder goes: an empty new document, under the password just given.
            VeilnoteDocument document = document_.get();
            document.plain = QString();
            document_.set(std::move(document));
            setAborted(false);
            actions_.markDocumentClean();
        }
        return;
    }
    if (relocked_) {
        if (unlocked_) {
            relocked_ = false;
            needsPassword_ = false;
        }
        return;
    }
    needsPassword_ = false;
    if (!unlocked_) {
        setAborted(true);
    }
}

bool EditorStateLogic::offerNewPassword() {
    if (!canOfferNewPassword()) {
        return false;
    }
    needsPassword_ = true;
    offeredAgain_ = true;
    return true;
}

bool EditorStateLogic::lock() {
    if (!unlocked_ || needsPassword_) {
        return false;
    }
    unlocked_ = false;
    needsPassword_ = true;
    relocked_ = true;
    return true;
}

void EditorStateLogic::setAborted(bool value) {
    const bool old = aborted_;
    aborted_ = value;
    if (old == value) {
        return;
    }
    if (actions_.abortedChanged) {
        actions_.abortedChanged(value);
    }
    if (!value) {
        return;
    }
    // The placeholder is not the user's edit: the window must not ask to save it. A new
    // document has no file to open again: its placeholder says how to go on.
    VeilnoteDocument document = document_.get();
    document.plain = localized(isNew() ? keys::noPasswordYet : keys::editorDisabled);
    document_.set(std::move(document));
    actions_.markDocumentClean();
}

} // namespace veilnote
