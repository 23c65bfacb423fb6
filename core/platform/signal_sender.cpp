/*
 * Maps each signal to its conventional name; a value outside the enum falls through to "?".
 */
#include "platform/signal_sender.h"

namespace tarnwick {

std::string_view signalName(ProcessSignal signal) {
    switch (signal) {
        case ProcessSignal::terminate:
            return "SIGTERM";
        case ProcessSignal::kill:
            return "SIGKILL";
        case ProcessSignal::stop:
            return "SIGSTOP";
    }
    return "?";
}

}  // namespace tarnwick
