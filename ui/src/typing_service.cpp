#include "veilnote/ui/typing_service.h"

#include "veilnote/typing/x11_desktop.h"
#include "veilnote/ui/content_view.h"
#include "veilnote/ui/document_window.h"

#include <QStatusBar>

namespace veilnote {

namespace {
constexpr int statusMessageMs = 15000;
} // namespace

TypingService::TypingService(std::unique_ptr<typing::Desktop> desktop)
    : desktop_(std::move(desktop)) {
    typing::FrontmostAppTracker::setSharedDesktop(desktop_.get());
    actions_ = std::make_unique<typing::TypeActions>(*desktop_, clock_,
                                                     typing::FrontmostAppTracker::shared());
}

void TypingService::attach(DocumentWindow& window) {
    if (!desktop_->isTrusted()) {
        window.statusBar()->showMessage(desktop_->whyUntrusted(), statusMessageMs);
    } else if (!knowsOwnWindow_) {
        // The identifier this application's windows carry, so activating them is not recorded.
        typing::setOwnWindow(*desktop_, static_cast<std::uint64_t>(window.winId()));
        knowsOwnWindow_ = true;
    }
    ContentView* view = window.contentView();
    QObject::connect(
        view, &ContentView::typeRequested, view, [this, view](ContentView::TypeAction action) {
            const QString text = typing::selectedText(view->plain(), view->selection());
            switch (action) {
            case ContentView::TypeAction::toPreviousApp:
                actions_->typeToPreviousApp(text);
                break;
            case ContentView::TypeAction::toBrowserWithTab:
                actions_->typeToBrowser(text, typing::FollowKey::tab);
                break;
            case ContentView::TypeAction::toBrowserWithReturn:
                actions_->typeToBrowser(text, typing::FollowKey::returnKey);
                break;
            }
        });
}

} // namespace veilnote
