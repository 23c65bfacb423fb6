#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/signal_sender.h"

namespace tarnwick {
namespace {

// Field 22 of /proc/PID/stat. The name in field 2 may hold spaces and parentheses, so the
// fields are counted from the last ')'.
std::optional<StartTime> readProcStartTime(Pid pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    char buffer[1024];
    ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (n <= 0) return std::nullopt;
    std::string_view text(buffer, static_cast<std::size_t>(n));
    auto close = text.rfind(')');
    if (close == std::string_view::npos) return std::nullopt;
    text.remove_prefix(close + 1);
    // After ')': " S ppid ..." — field 3 is the first, field 22 the twentieth.
    int field = 2;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        if (i >= text.size()) break;
        ++field;
        std::size_t end = text.find(' ', i);
        if (end == std::string_view::npos) end = text.size();
        if (field == 22) {
            std::string digits(text.substr(i, end - i));
            if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
                return std::nullopt;
            return std::strtoull(digits.c_str(), nullptr, 10);
        }
        i = end;
    }
    return std::nullopt;
}

int signalNumber(ProcessSignal signal) {
    switch (signal) {
        case ProcessSignal::terminate:
            return SIGTERM;
        case ProcessSignal::kill:
            return SIGKILL;
        case ProcessSignal::stop:
            return SIGSTOP;
    }
    return SIGTERM;
}

class PidfdSender final : public SignalSender {
protected:
    std::optional<StartTime> readStartTime(Pid pid) override { return readProcStartTime(pid); }

    int deliver(Pid pid, StartTime listedStart, ProcessSignal signal) override {
        // The base class has refused pids below 2; check again so that this call can never
        // reach a process group even if that guard is changed.
        if (pid < kFirstSignallablePid) return EPERM;
        // The pidfd pins the process that has the pid now. Its start time is then read: when
        // that process died and the pid was taken again in between, the reading is the new
        // process's and does not match, or the pidfd's process is gone and the send fails.
        const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        if (fd < 0) return errno;
        int result = ESRCH;
        if (auto now = readProcStartTime(pid); now && *now == listedStart) {
            result = ::syscall(SYS_pidfd_send_signal, fd, signalNumber(signal), nullptr, 0) == 0
                         ? 0
                         : errno;
        }
        ::close(fd);
        return result;
    }
};

}  // namespace

std::unique_ptr<SignalSender> makeSignalSender() { return std::make_unique<PidfdSender>(); }

}  // namespace tarnwick
