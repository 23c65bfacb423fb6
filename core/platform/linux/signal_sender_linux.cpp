#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "pellmark/proc_files.h"
#include "platform/signal_sender.h"

namespace tarnwick {
namespace {

// Field 22 of /proc/PID/stat, read by the shared /proc reader.
std::optional<StartTime> readProcStartTime(Pid pid) {
    procfs::FileBuffer buffer;
    if (!buffer.read("/proc/" + std::to_string(pid) + "/stat")) return std::nullopt;
    const auto stat = procfs::parseStat(buffer.text());
    if (!stat) return std::nullopt;
    return stat->startTicks;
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
