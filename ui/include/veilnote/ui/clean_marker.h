// Clearing the edited mark of the active document window after a change the user did not make.
#pragma once

namespace veilnote {

// Implemented by top-level windows that show a document.
class DocumentWindowHost {
public:
    // Forgets the unsaved changes of the document and clears the window's edited mark.
    virtual void clearEditedState() = 0;

protected:
    ~DocumentWindowHost() = default;
};

// On a later turn of the event loop, clears the edited state of the active window's document:
// the active window itself, or the document window under it when the active window is a sheet.
// Does nothing when no window is active or no document is behind it. Calls run in order.
void markDocumentClean();

} // namespace veilnote
