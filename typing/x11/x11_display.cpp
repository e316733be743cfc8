#include "x11_display.h"

namespace veilnote::typing::x11 {
namespace {

// Only the main thread talks to X here; the count is read after XSync.
int errorsSeen = 0;

int countError(Display*, XErrorEvent*) {
    ++errorsSeen;
    return 0;
}

} // namespace

ErrorTrap::ErrorTrap(Display* display) : display_(display) {
    XSync(display_, False);
    errorsSeen = 0;
    previous_ = XSetErrorHandler(&countError);
}

ErrorTrap::~ErrorTrap() {
    XSync(display_, False);
    XSetErrorHandler(previous_);
}

bool ErrorTrap::succeeded() {
    XSync(display_, False);
    return errorsSeen == 0;
}

} // namespace veilnote::typing::x11
