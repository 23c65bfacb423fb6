// pellmark-history-fill: writes a memory history through the application's own writer, for
// screenshots, end-to-end tests and benchmarks.
//
//   pellmark-history-fill FILE month [NOW]        a laptop's month (see history_scenarios.h)
//   pellmark-history-fill FILE busy DAYS GROUPS [NOW]
//                                                 a refresh every 5 s for DAYS days of GROUPS
//                                                 groups, compacted hourly
//
// NOW is in seconds since 1970 (default: the current time). Prints what it wrote, the time the
// writes and compactions took and the file's size.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "history_scenarios.h"

int main(int argc, char** argv) {
    using namespace tarnwick;
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FILE month [NOW] | FILE busy DAYS GROUPS [NOW]\n", argv[0]);
        return 2;
    }
    const std::string file = argv[1];
    const std::string scenario = argv[2];
    const bool busy = scenario == "busy";
    if ((!busy && scenario != "month") || (busy && argc < 5)) {
        std::fprintf(stderr, "unknown scenario or missing arguments\n");
        return 2;
    }
    const int nowArgument = busy ? 5 : 3;
    const HistorySeconds now = argc > nowArgument ? std::atoll(argv[nowArgument])
                                                  : static_cast<HistorySeconds>(std::time(nullptr));
    auto opened =
        HistoryDatabase::open(file, HistoryDatabase::Mode::write, WallClock::from_time_t(now));
    if (!opened.database || !opened.database->writable()) {
        std::fprintf(stderr, "cannot write %s: %s\n", file.c_str(), opened.problem.c_str());
        return 1;
    }
    const auto report = busy ? scenarios::fillBusyMachine(*opened.database, now, std::atoi(argv[3]),
                                                          std::atoi(argv[4]))
                             : scenarios::fillRealisticMonth(*opened.database, now);
    std::printf(
        "refreshes %zu (%.1f s, %.3f ms each, slowest %.2f ms); compactions %zu (%.2f s); "
        "file %.1f MB\n",
        report.refreshes, report.writeSeconds,
        report.refreshes ? report.writeSeconds * 1000 / static_cast<double>(report.refreshes) : 0.0,
        report.slowestWriteMs, report.compactions, report.compactSeconds,
        static_cast<double>(report.bytes) / (1024 * 1024));
    return 0;
}
