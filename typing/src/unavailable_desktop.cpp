/*
 * Provides a desktop that types nothing: it reports itself as untrusted, gives the reason it was
 * built with, and leaves its typing and activation calls without effect.
 */
#include "veilnote/typing/unavailable_desktop.h"

namespace veilnote::typing {
namespace {

class UnavailableDesktop final : public Desktop {
public:
    explicit UnavailableDesktop(QString reason) : reason_(std::move(reason)) {}
    // This answer is what stops both typing actions early; the inherited prepare would still
    // report ready.
    bool isTrusted() override { return false; }
    QString whyUntrusted() override { return reason_; }
    QString ownIdentifier() override { return {}; }
    std::optional<RunningApplication> frontmostApplication() override { return std::nullopt; }
    bool holdsInputFocus(const RunningApplication&) override { return false; }
    QList<RunningApplication> runningApplications() override { return {}; }
    void activate(const RunningApplication&) override {}
    // The handler is dropped, so a tracker on this desktop never records a previous application.
    void setActivationHandler(std::function<void(const RunningApplication&)>) override {}
    void typeText(const std::u32string&, const std::optional<RunningApplication>&) override {}
    void pressKey(FollowKey, const RunningApplication&) override {}

private:
    QString reason_;
};

} // namespace

std::unique_ptr<Desktop> unavailableDesktop(QString reason) {
    return std::make_unique<UnavailableDesktop>(std::move(reason));
}

} // namespace veilnote::typing
