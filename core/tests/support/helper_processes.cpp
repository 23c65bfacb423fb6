/*
 * Starts real helper processes for a test, follows them through two files and ends them. Each
 * helper gets the paths of a ready file and a record file in its environment, and the waiting
 * methods poll those files for lines of pids. start() returns once enough new ready lines have
 * appeared, and killAll() combines the same ready file with the spawned pids to find what it must
 * kill and reap.
 */
#include "tests/support/helper_processes.h"

#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace tarnwick::testing {
namespace {

// Reads the leading numbers of each line. A line without any is dropped, so callers may use
// line[0] unchecked. A file that does not exist yet gives an empty list.
std::vector<std::vector<Pid>> readPidLines(const std::filesystem::path& file) {
    std::vector<std::vector<Pid>> lines;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::vector<Pid> numbers;
        long long n = 0;
        while (fields >> n) numbers.push_back(static_cast<Pid>(n));
        if (!numbers.empty()) lines.push_back(numbers);
    }
    return lines;
}

std::string readFirstLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// The kernel's name of a helper (the program name cut to 15 characters).
bool isHelper(Pid pid) {
    // pellmark-test-helper is cut to pellmark-test-h, so only a prefix shorter than the cut can
    // match.
    return readFirstLine("/proc/" + std::to_string(pid) + "/comm").starts_with("pellmark-test");
}

template <class Condition>
bool waitUntil(double seconds, Condition done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The condition is tested before the clock, so it runs at least once even with a limit of 0
    // seconds.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace

TempFolder::TempFolder() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("pellmark-core-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // The error_code overload does not report failures by throwing, and an exception leaving a
    // destructor would end the test program.
    std::filesystem::remove_all(path_, ignored);
}

HelperProcesses::HelperProcesses()
    : ready_(folder_.path() / "ready"), record_(folder_.path() / "record") {
    ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
}

HelperProcesses::~HelperProcesses() { killAll(); }

Pid HelperProcesses::start(const std::map<std::string, std::string>& settings,
                           std::size_t expectedMembers) {
    // Counted before the spawn because the ready file keeps the lines of earlier starts: with 2
    // members there and 3 expected, the wait is for 5.
    const std::size_t before = members().size();
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (!std::string_view(*e).starts_with("PELLMARK_HELPER_")) env.emplace_back(*e);
    }
    env.push_back("PELLMARK_HELPER_READY=" + ready_.string());
    env.push_back("PELLMARK_HELPER_RECORD=" + record_.string());
    for (const auto& [key, value] : settings) env.push_back("PELLMARK_HELPER_" + key + "=" + value);
    std::vector<char*> envp;
    // The pointers refer into the strings of `env`, so `env` must not grow after this loop.
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = PELLMARK_TEST_HELPER;
    char* argv[] = {program.data(), nullptr};

    pid_t pid = -1;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) {
        throw std::runtime_error("could not start the test helper");
    }
    // Recorded before the wait, so that killAll() still finds the process when the wait fails and
    // throws.
    started_.push_back(pid);
    if (!waitForMembers(before + expectedMembers, 10.0))
        throw std::runtime_error("test helper did not get ready");
    return pid;
}

std::vector<std::pair<Pid, Pid>> HelperProcesses::members() const {
    std::vector<std::pair<Pid, Pid>> out;
    for (const auto& line : readPidLines(ready_)) {
        if (line.size() >= 2) out.push_back({line[0], line[1]});
    }
    return out;
}

std::vector<Pid> HelperProcesses::termOrder() const {
    std::vector<Pid> out;
    for (const auto& line : readPidLines(record_)) out.push_back(line[0]);
    return out;
}

bool HelperProcesses::waitForTermRecord(Pid pid, double seconds) const {
    return waitUntil(seconds, [&] {
        for (auto p : termOrder()) {
            if (p == pid) return true;
        }
        return false;
    });
}

bool HelperProcesses::waitForMembers(std::size_t count, double seconds) const {
    return waitUntil(seconds, [&] { return members().size() >= count; });
}

bool HelperProcesses::isRunning(Pid pid) {
    // The state letter follows the name in parentheses, and the name may itself contain ')', so
    // the search runs from the end: in `12 (a) b) S 1` the last ')' is two characters before the
    // S.
    auto stat = readFirstLine("/proc/" + std::to_string(pid) + "/stat");
    if (stat.empty()) return false;
    auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z' &&
           stat[close + 2] != 'X';
}

void HelperProcesses::killAll() {
    auto known = [&] {
        // Built anew on each call, so a member that reports while the killing is under way is
        // found in the next round.
        std::vector<Pid> pids = started_;
        for (const auto& [pid, parent] : members()) pids.push_back(pid);
        return pids;
    };
    waitUntil(10.0, [&] {
        bool anyLeft = false;
        for (auto pid : known()) {
            // Only members still unreaped by us or their parent can carry this pid, so it has
            // not been reused; the name check guards the rare reaped-and-reused case.
            if (isRunning(pid) && isHelper(pid)) {
                ::kill(pid, SIGKILL);
                anyLeft = true;
            }
        }
        int status = 0;
        // Reaps whichever children have ended, including adopted orphans. WNOHANG makes the call
        // return 0 when the remaining children still run and -1 when there are none; both end the
        // loop.
        while (::waitpid(-1, &status, WNOHANG) > 0) {
        }
        // A killed process keeps its /proc entry until it is reaped, so the rounds go on until the
        // entries are gone too.
        for (auto pid : known()) {
            if (std::filesystem::exists("/proc/" + std::to_string(pid)) && isHelper(pid))
                anyLeft = true;
        }
        return !anyLeft;
    });
}

}  // namespace tarnwick::testing
