#include "application/typing_service.h"

#include "common/window_texts.h"
#include "document_window/content_view.h"
#include "document_window/document_window.h"

#include <QPointer>
#include <QStatusBar>

namespace veilnote {

namespace {
constexpr int statusMessageMs = 15000;
} // namespace

TypingService::TypingService(std::unique_ptr<typing::Desktop> desktop, typing::Clock& clock)
    : desktop_(std::move(desktop)), clock_(clock) {
    // What the desktop says later (a refused permission) goes where the user last typed from.
    desktop_->setNoticeHandler([this](const QString& notice) {
        if (lastAsked_ != nullptr) {
            lastAsked_->statusBar()->showMessage(notice, statusMessageMs);
        }
    });
    typing::FrontmostAppTracker::setSharedDesktop(desktop_.get());
    actions_ = std::make_unique<typing::TypeActions>(*desktop_, clock_,
                                                     typing::FrontmostAppTracker::shared());
}

void TypingService::attach(DocumentWindow& window) {
    if (!desktop_->isTrusted()) {
        window.statusBar()->showMessage(desktop_->whyUntrusted(), statusMessageMs);
    } else if (!knowsOwnWindow_) {
        // The identifier this application's windows carry, so activating them is not recorded.
        desktop_->setOwnWindow(static_cast<std::uint64_t>(window.winId()));
        knowsOwnWindow_ = true;
    }
    ContentView* view = window.contentView();
    QPointer<DocumentWindow> shown(&window);
    // Says in the window's status bar why nothing was typed; a success takes back what an
    // earlier action said, and leaves alone what the desktop has said meanwhile.
    auto tell = [this, shown](const typing::TypeResult& result) {
        if (shown == nullptr || result.outcome == typing::TypeOutcome::refused) {
            return; // the desktop's notice has said why
        }
        QStatusBar* status = shown->statusBar();
        const QString message = explain(result);
        if (message.isEmpty()) {
            if (status->currentMessage() == lastExplanation_) {
                status->clearMessage();
                status->setToolTip(QString());
            }
        } else {
            // What matters comes first (the refused characters), and the whole of it is the
            // bar's tooltip, for a window too narrow to show it all.
            status->showMessage(message, statusMessageMs);
            status->setToolTip(message);
        }
        lastExplanation_ = message;
    };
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

QString TypingService::explain(const typing::TypeResult& result) const {
    switch (result.outcome) {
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
    case typing::TypeOutcome::cannotType: {
        QStringList characters;
        for (const char32_t scalar : result.untypable) {
            characters << QString::fromUcs4(&scalar, 1);
        }
        return localized(keys::cannotTypeCharacters).arg(characters.join(QLatin1Char(' ')));
    }
    case typing::TypeOutcome::modifiersHeld:
        return localized(keys::modifiersStillHeld);
    case typing::TypeOutcome::refused:
        return {};
    }
    return {};
}

} // namespace veilnote
