// Clearing the edited mark of a document window after a change the user did not make (the text
// of the file it opened, a placeholder).
#pragma once

#include <functional>

class QWidget;

namespace veilnote {

// Implemented by top-level windows that show a document.
class DocumentWindowHost {
public:
    // Forgets the unsaved changes of the document and clears the window's edited mark.
    virtual void clearEditedState() = 0;

protected:
    ~DocumentWindowHost() = default;
};

// On a later turn of the event loop, clears the edited state of `window`'s document, then runs
// `then`: whatever the caller stored into the document during this turn has landed by then.
// It is the window it is told, whichever window is active by then: another window that the user
// (or a lock, or a window opening) has brought forward meanwhile keeps its unsaved edits. Does
// nothing when the window has gone by then, and clears nothing when it shows no document. Calls
// run in the order they were made.
void markDocumentClean(QWidget* window, std::function<void()> then = {});

} // namespace veilnote
