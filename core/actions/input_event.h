#pragma once

#include <cstdint>
#include <optional>

namespace tarnwick {

// The fields of the window server's own event record, present only when the toolkit's event
// came with one (macOS); a Linux toolkit leaves it out.
struct EventSource {
    std::int64_t pid = 0;      // the source Unix process id field; 0 when not posted by a program
    std::int64_t stateId = 0;  // the source state id field
    friend bool operator==(const EventSource&, const EventSource&) = default;
};

// The input event in flight when an action was chosen, as a plain value the application fills
// from its toolkit's event. Types use the macOS numbering.
struct InputEvent {
    static constexpr int kLeftMouseDown = 1;
    static constexpr int kLeftMouseUp = 2;
    static constexpr int kRightMouseDown = 3;
    static constexpr int kRightMouseUp = 4;
    static constexpr int kKeyDown = 10;
    static constexpr int kKeyUp = 11;
    static constexpr int kOtherMouseDown = 25;
    static constexpr int kOtherMouseUp = 26;

    int type = 0;
    double timestampSeconds = 0;        // system uptime when the event happened
    std::int64_t keyCode = 0;           // meaningful for key events only
    std::optional<EventSource> source;  // the underlying window-server event, when there is one
    friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

}  // namespace tarnwick
