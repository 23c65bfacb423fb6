#include "testing/pid_reuse.h"

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>

#include "pellmark/proc_files.h"
#include "testing/eventually.h"

namespace tarnwick::testing {

namespace {

bool setLastPid(std::int32_t pid) {
    std::ofstream out("/proc/sys/kernel/ns_last_pid");
    if (!out) return false;
    out << pid;
    out.flush();
    return static_cast<bool>(out);
}

// The clock /proc/PID/stat counts start times in: the boot clock (CLOCK_BOOTTIME) in clock
// ticks, as the kernel converts it.
std::optional<std::uint64_t> bootTicksNow() {
    timespec now{};
    const long hz = ::sysconf(_SC_CLK_TCK);
    if (hz <= 0 || ::clock_gettime(CLOCK_BOOTTIME, &now) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(now.tv_sec) * static_cast<std::uint64_t>(hz) +
           static_cast<std::uint64_t>(now.tv_nsec) /
               (1'000'000'000ULL / static_cast<std::uint64_t>(hz));
}

// Waits until a process started from now on gets a start time after `start`, so that the
// newcomer's differs from the listed process's. (A tick of times() is no such promise: it
// counts jiffies, whose boundaries are not the boot clock's.)
bool pastStartTick(std::uint64_t start) {
    return eventually(
               [&] {
                   const auto now = bootTicksNow();
                   return !now || *now > start;
               },
               std::chrono::seconds(2), std::chrono::milliseconds(1)) &&
           bootTicksNow().has_value();
}

}  // namespace

bool retakePid(std::int32_t pid, HelperProcesses& second, const HelperProcesses::Settings& settings,
               std::size_t members) {
    const auto listed = procfs::ProcRoot().stat(pid);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!listed || !pastStartTick(listed->startTicks)) return false;
    for (int attempt = 0; attempt < 40; ++attempt) {
        if (!setLastPid(pid - 1)) return false;
        if (second.start(settings, members) == pid) return true;
        // Another process on the machine took the pid first; the stray helper is reaped later.
    }
    return false;
}

std::optional<ReusedPid> reusePid(HelperProcesses& first, HelperProcesses& second,
                                  const HelperProcesses::Settings& settings, std::size_t members,
                                  const StartTimeReader& startTime) {
    const std::int32_t pid = first.start({});
    const auto listed = startTime(pid);
    if (!listed) return std::nullopt;
    if (!retakePid(pid, second, settings, members)) return std::nullopt;
    return ReusedPid{pid, *listed};
}

}  // namespace tarnwick::testing
