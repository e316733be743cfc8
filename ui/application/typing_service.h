// Connects the typing buttons of every document window to the typing actions of this session's
// desktop.
#pragma once

#include "veilnote/typing/desktop.h"
#include "veilnote/typing/type_actions.h"

#include <QPointer>

#include <memory>

namespace veilnote {

class DocumentWindow;

class TypingService {
public:
    // Starts watching activations at once, so that the first "type to app" already knows where
    // the user came from. The actions' deadlines run on `clock`.
    explicit TypingService(std::unique_ptr<typing::Desktop> desktop,
                           typing::Clock& clock = typing::eventLoopClock());

    void attach(DocumentWindow& window);

private:
    // What the status bar says after an action; nothing when all was typed.
    QString explain(const typing::TypeResult& result) const;

    std::unique_ptr<typing::Desktop> desktop_;
    typing::Clock& clock_;
    std::unique_ptr<typing::TypeActions> actions_;
    bool knowsOwnWindow_ = false;
    QPointer<DocumentWindow> lastAsked_;
    QString lastExplanation_;
};

} // namespace veilnote
