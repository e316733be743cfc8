/*
 * Types queued texts one at a time, cutting each into segments that fit one keymap and each
 * segment into batches of strokes. Control passes from startNext to nextSegment to sendBatch and
 * back through round-trip callbacks, which all work on the job at the front of the queue. Only
 * nextSegment removes that job, so the others can rely on it being there.
 */
#include "virtual_keyboard_sink.h"

#include "virtual-keyboard-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <chrono>
#include <set>
#include <sys/mman.h>
#include <unistd.h>

namespace veilnote::typing::wayland {
namespace {

constexpr std::uint32_t keymapFormatXkbV1 = 1; // wl_keyboard.keymap_format.xkb_v1
constexpr std::uint32_t released = 0;
constexpr std::uint32_t pressed = 1;
// Key strokes sent before the next round trip: the socket never fills, and the event loop turns.
constexpr std::size_t strokesPerBatch = 64;

} // namespace

VirtualKeyboardSink::VirtualKeyboardSink(WaylandConnection& connection,
                                         zwp_virtual_keyboard_manager_v1* manager)
    : connection_(connection), manager_(manager),
      keyboard_(
          zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager, connection.seat())) {
    connection_.flush();
}

VirtualKeyboardSink::~VirtualKeyboardSink() {
    zwp_virtual_keyboard_v1_destroy(keyboard_);
    zwp_virtual_keyboard_manager_v1_destroy(manager_);
    connection_.flush();
}

// While busy_ is set a text only waits its turn, even when a done callback adds it. An empty text
// on an idle sink reports success before this returns.
void VirtualKeyboardSink::type(std::vector<Keysym> keysyms, std::function<void(bool)> done) {
    queue_.push_back({std::move(keysyms), std::move(done)});
    if (!busy_) {
        startNext();
    }
}

void VirtualKeyboardSink::startNext() {
    if (queue_.empty()) {
        busy_ = false;
        return;
    }
    busy_ = true;
    next_ = 0;
    nextSegment();
}

// Milliseconds cut to 32 bits, which wrap around after about 49.7 days.
std::uint32_t VirtualKeyboardSink::now() const {
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

void VirtualKeyboardSink::nextSegment() {
    Job& job = queue_.front();
    if (next_ >= job.keysyms.size()) {
        // job refers into the queue, so its callback is moved out before the pop destroys it.
        const auto done = std::move(job.done);
        queue_.pop_front();
        if (done) {
            done(true);
        }
        startNext();
        return;
    }
    // As many keysyms as fit one keymap.
    std::set<Keysym> distinct;
    segmentEnd_ = next_;
    // A keysym already in the set costs no room. With a limit of 3, the text a b a c d gives the
    // segment a b a c, and d starts the next.
    while (segmentEnd_ < job.keysyms.size() &&
           (distinct.count(job.keysyms[segmentEnd_]) != 0 || distinct.size() < keysymsPerKeymap)) {
        distinct.insert(job.keysyms[segmentEnd_]);
        ++segmentEnd_;
    }
    keymap_ = keymapFor(std::vector<Keysym>(job.keysyms.begin() + static_cast<long>(next_),
                                            job.keysyms.begin() + static_cast<long>(segmentEnd_)));
    strokeAt_ = next_;
    next_ = segmentEnd_;

    // The keymap goes to the compositor as a file it maps.
    const int fd = ::memfd_create("veilnote-keymap", MFD_CLOEXEC);
    const auto size = keymap_.text.size() + 1; // with its terminating zero
    // A short write counts as failure too. The rest of this text is dropped and the next job
    // starts; segments typed earlier stay typed.
    if (fd < 0 || ::write(fd, keymap_.text.c_str(), size) != static_cast<ssize_t>(size)) {
        if (fd >= 0) {
            ::close(fd);
        }
        const auto done = std::move(job.done);
        queue_.pop_front();
        if (done) {
            done(false);
        }
        startNext();
        return;
    }
    zwp_virtual_keyboard_v1_keymap(keyboard_, keymapFormatXkbV1, fd,
                                   static_cast<std::uint32_t>(size));
    ::close(fd); // the request took a copy of the descriptor
    // No modifiers and group 0, so the keys are read on the new keymap's first layout.
    zwp_virtual_keyboard_v1_modifiers(keyboard_, 0, 0, 0, 0);
    // The first key only once the compositor has the keymap: sent earlier, it is lost.
    connection_.afterRoundTrip([this] { sendBatch(); });
}

void VirtualKeyboardSink::sendBatch() {
    const Job& job = queue_.front();
    // A segment of 150 keysyms goes out as 64, 64 and 22.
    const std::size_t batchEnd = std::min(segmentEnd_, strokeAt_ + strokesPerBatch);
    for (; strokeAt_ < batchEnd; ++strokeAt_) {
        const std::uint32_t key = keymap_.keys.at(job.keysyms[strokeAt_]);
        const std::uint32_t time = now();
        // Press and release leave in the same batch, so no key stays down across a round trip.
        zwp_virtual_keyboard_v1_key(keyboard_, time, key, pressed);
        zwp_virtual_keyboard_v1_key(keyboard_, time, key, released);
    }
    if (strokeAt_ < segmentEnd_) {
        connection_.afterRoundTrip([this] { sendBatch(); });
    } else {
        // The last batch is waited for as well: nextSegment may replace the keymap or report
        // success, and both require these strokes to have been handled.
        connection_.afterRoundTrip([this] { nextSegment(); });
    }
}

} // namespace veilnote::typing::wayland
