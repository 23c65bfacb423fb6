/*
 * An event filter records the newest real click or key event in current_, where callers read it
 * later. traceType picks the events that count and gives their number; each of those overwrites
 * the previous record, while other types leave it as it was. The filter only observes and never
 * consumes an event. frontmostAppIdentifier is separate and asks Qt for the application's state at
 * the moment of the call.
 */
#include "app/platform/input_tracker.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace tarnwick {

namespace {

// The event types in the numbering the action trace uses.
std::optional<int> traceType(const QEvent& event) {
    const bool press = event.type() == QEvent::MouseButtonPress;
    switch (event.type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease: {
            const auto button = static_cast<const QMouseEvent&>(event).button();
            if (button == Qt::LeftButton)
                return press ? InputEvent::kLeftMouseDown : InputEvent::kLeftMouseUp;
            if (button == Qt::RightButton)
                return press ? InputEvent::kRightMouseDown : InputEvent::kRightMouseUp;
            return press ? InputEvent::kOtherMouseDown : InputEvent::kOtherMouseUp;
        }
        case QEvent::KeyPress:
            return InputEvent::kKeyDown;
        case QEvent::KeyRelease:
            return InputEvent::kKeyUp;
        default:
            return std::nullopt;
    }
}

}  // namespace

InputTracker::InputTracker(std::shared_ptr<const Clock> clock, QObject* parent)
    : QObject(parent), clock_(std::move(clock)) {}

bool InputTracker::eventFilter(QObject* watched, QEvent* event) {
    // Every event reaches the filter once per receiving object; only spontaneous ones (from the
    // window system, not re-sent by widgets) are real input.
    if (event->spontaneous()) {
        if (const auto type = traceType(*event)) {
            InputEvent input;
            input.type = *type;
            // Stamped with the clock's time on reaching the filter, not the event's own timestamp,
            // so it compares directly with uptimeSeconds().
            input.timestampSeconds = clock_->uptimeSeconds();
            if (*type == InputEvent::kKeyDown || *type == InputEvent::kKeyUp) {
                // The cast is valid because traceType gives these two numbers only for KeyPress
                // and KeyRelease, which Qt delivers as QKeyEvent.
                input.keyCode = static_cast<const QKeyEvent*>(event)->nativeScanCode();
            }
            current_ = input;
        }
    }
    return QObject::eventFilter(watched, event);
}

std::string frontmostAppIdentifier() {
    return QGuiApplication::applicationState() == Qt::ApplicationActive ? kApplicationIdentifier
                                                                        : "none";
}

}  // namespace tarnwick
