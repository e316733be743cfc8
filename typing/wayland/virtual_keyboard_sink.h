// Key strokes through the virtual keyboard of the wlroots compositors (zwp_virtual_keyboard_v1).
// Each segment of a text uploads a keymap with exactly its keysyms and waits for the compositor
// to have taken it before the first key, so no stroke is lost; keys go out in batches, each
// after the compositor has handled the one before, so the event loop keeps turning.
#pragma once

#include "key_sink.h"
#include "wayland_connection.h"

#include <deque>

struct zwp_virtual_keyboard_manager_v1;
struct zwp_virtual_keyboard_v1;

namespace veilnote::typing::wayland {

class VirtualKeyboardSink final : public QObject, public KeySink {
public:
    VirtualKeyboardSink(WaylandConnection& connection, zwp_virtual_keyboard_manager_v1* manager);
    ~VirtualKeyboardSink() override;

    // Every keysym goes on a key of the keymap we upload.
    std::vector<Keysym> untypable(const std::vector<Keysym>&) const override { return {}; }
    void type(std::vector<Keysym> keysyms, std::function<void(bool)> done) override;
    // The compositor hands keys out as it handles them: a round trip after the last one proves
    // that the window with the keyboard has them.
    bool confirmsDelivery() const override { return true; }
    void setNoticeHandler(std::function<void(const QString&)>) override {}

private:
    struct Job {
        std::vector<Keysym> keysyms;
        std::function<void(bool)> done;
    };
    void startNext();
    void nextSegment();
    void sendBatch();
    std::uint32_t now() const;

    WaylandConnection& connection_;
    zwp_virtual_keyboard_manager_v1* manager_;
    zwp_virtual_keyboard_v1* keyboard_;
    std::deque<Job> queue_;
    bool busy_ = false;
    Keymap keymap_;
    std::size_t next_ = 0;       // the first keysym of the job not yet in a segment
    std::size_t segmentEnd_ = 0; // where the segment being typed ends
    std::size_t strokeAt_ = 0;   // the next keysym of the segment to send
};

} // namespace veilnote::typing::wayland
