/*
 * Connects the typing requests of attached windows to one shared set of typing actions and reports
 * results in the status bar of the window that asked. A request takes the view's selected text,
 * goes to the previous application or a browser, and comes back as an outcome that explain() turns
 * into a message. Notices the desktop raises later go to the window that asked last.
 */
#include "veilnote/ui/typing_service.h"

#include "veilnote/document/strings.h"
#include "veilnote/ui/content_view.h"
#include "veilnote/ui/document_window.h"

#include <QPointer>
#include <QStatusBar>

namespace veilnote {

namespace {
constexpr int statusMessageMs = 15000;
} // namespace

TypingService::TypingService(std::unique_ptr<typing::Desktop> desktop)
    : desktop_(std::move(desktop)) {
    // What the desktop says later (a refused permission) goes where the user last typed from.
    desktop_->setNoticeHandler([this](const QString& notice) {
        if (lastAsked_ != nullptr) {
            lastAsked_->statusBar()->showMessage(notice, statusMessageMs);
        }
    });
    // The tracker is given the desktop before shared() is handed to the actions below. Only a raw
    // pointer is passed, so desktop_ keeps ownership.
    typing::FrontmostAppTracker::setSharedDesktop(desktop_.get());
    actions_ = std::make_unique<typing::TypeActions>(*desktop_, clock_,
                                                     typing::FrontmostAppTracker::shared());
}

void TypingService::attach(DocumentWindow& window) {
    // While the desktop is untrusted knowsOwnWindow_ stays false, so a later attach() tries again;
    // once it is set, further windows skip this step.
    if (!desktop_->isTrusted()) {
        window.statusBar()->showMessage(desktop_->whyUntrusted(), statusMessageMs);
    } else if (!knowsOwnWindow_) {
        // The identifier this application's windows carry, so activating them is not recorded.
        desktop_->setOwnWindow(static_cast<std::uint64_t>(window.winId()));
        knowsOwnWindow_ = true;
    }
    ContentView* view = window.contentView();
    // If an outcome arrives after the window is destroyed, this guarded pointer reads null and the
    // message is dropped.
    QPointer<DocumentWindow> shown(&window);
    // Says in the window's status bar why nothing (or not all) was typed.
    auto tell = [this, shown](typing::TypeOutcome outcome) {
        if (shown == nullptr) {
            return;
        }
        const QString message = explain(outcome);
        if (message.isEmpty()) {
            // Success has no text, so a refusal still on display from an earlier attempt is
            // removed.
            shown->statusBar()->clearMessage();
        } else {
            shown->statusBar()->showMessage(message, statusMessageMs);
        }
    };
    // With the view as context, the connection ends when the view does, so the captured raw
    // pointer is valid whenever the slot runs.
    QObject::connect(view, &ContentView::typeRequested, view,
                     [this, view, tell, shown](ContentView::TypeAction action) {
                         lastAsked_ = shown;
                         const QString text =
                             typing::selectedText(view->plain(), view->selection());
                         switch (action) {
                         case ContentView::TypeAction::toPreviousApp:
                             actions_->typeToPreviousApp(text, tell);
                             break;
                         case ContentView::TypeAction::toBrowserWithTab:
                             actions_->typeToBrowser(text, typing::FollowKey::tab, tell);
                             break;
                         case ContentView::TypeAction::toBrowserWithReturn:
                             actions_->typeToBrowser(text, typing::FollowKey::returnKey, tell);
                             break;
                         }
                     });
}

QString TypingService::explain(typing::TypeOutcome outcome) const {
    switch (outcome) {
    case typing::TypeOutcome::typed:
        return {};
    case typing::TypeOutcome::untrusted:
        return desktop_->whyUntrusted();
    case typing::TypeOutcome::nothingSelected:
        return localized(keys::nothingSelected);
    case typing::TypeOutcome::noPreviousApp:
        return localized(keys::noPreviousApp);
    case typing::TypeOutcome::neverCameForward:
        return localized(keys::appNotInFront);
    case typing::TypeOutcome::noBrowser:
        return localized(keys::noBrowser);
    case typing::TypeOutcome::cannotPickBrowser:
        return localized(keys::cannotPickBrowser);
    }
    // Reached only for a value outside the enumerators, which then shows nothing, as success does.
    return {};
}

} // namespace veilnote
