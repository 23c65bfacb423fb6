#include "testing/pid_reuse.h"

#include <signal.h>
#include <sys/times.h>
#include <sys/wait.h>

#include <fstream>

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

// Waits for the next tick of the clock start times count in, so that the newcomer's start time
// differs from the listed process's even when both start within one tick.
bool nextClockTick() {
    struct tms unused {};
    const clock_t before = ::times(&unused);
    return eventually([&] { return ::times(&unused) != before; }, std::chrono::seconds(2),
                      std::chrono::milliseconds(1));
}

}  // namespace

bool retakePid(std::int32_t pid, HelperProcesses& second, const HelperProcesses::Settings& settings,
               std::size_t members) {
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!nextClockTick()) return false;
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
