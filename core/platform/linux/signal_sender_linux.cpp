#include <signal.h>

#include <cerrno>

#include "platform/signal_sender.h"

namespace tarnwick {
namespace {

class KillSender final : public SignalSender {
protected:
    int deliver(Pid pid, ProcessSignal signal) override {
        // The base class has refused pids below 2; check again so that this call can never
        // reach a process group even if that guard is changed.
        if (pid < kFirstSignallablePid) return EPERM;
        int number = SIGTERM;
        switch (signal) {
            case ProcessSignal::terminate:
                number = SIGTERM;
                break;
            case ProcessSignal::kill:
                number = SIGKILL;
                break;
            case ProcessSignal::stop:
                number = SIGSTOP;
                break;
        }
        return ::kill(static_cast<pid_t>(pid), number) == 0 ? 0 : errno;
    }
};

}  // namespace

std::unique_ptr<SignalSender> makeSignalSender() { return std::make_unique<KillSender>(); }

}  // namespace tarnwick
