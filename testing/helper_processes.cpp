#include "testing/helper_processes.h"

#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "pellmark/proc_files.h"
#include "testing/eventually.h"
#include "testing/spawn_vectors.h"

namespace tarnwick::testing {
namespace {

constexpr const char* kSettingPrefix = "PELLMARK_HELPER_";
constexpr const char* kTokenName = "PELLMARK_TEST_RUN";

std::vector<std::pair<std::int32_t, std::int32_t>> readReadyLines(
    const std::filesystem::path& file) {
    std::vector<std::pair<std::int32_t, std::int32_t>> out;
    std::ifstream in(file);
    std::int32_t pid = 0;
    std::int32_t ppid = 0;
    while (in >> pid >> ppid) out.emplace_back(pid, ppid);
    return out;
}

// Whether the NUL-separated environment `env` holds exactly `entry`.
bool environmentHolds(std::string_view env, std::string_view entry) {
    std::size_t pos = 0;
    while ((pos = env.find(entry, pos)) != std::string_view::npos) {
        const bool starts = pos == 0 || env[pos - 1] == '\0';
        const std::size_t end = pos + entry.size();
        if (starts && (end == env.size() || env[end] == '\0')) return true;
        pos = end;
    }
    return false;
}

// Reaps `pid` when it is a finished child of this process; never blocks. False while it is a
// child of this process that has not finished yet.
bool reapIfFinished(std::int32_t pid) {
    if (pid <= 0) return true;
    int status = 0;
    pid_t got = 0;
    while ((got = ::waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    return got != 0;
}

auto secondsOf(double seconds) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::duration<double>(seconds));
}

int nextObjectNumber() {
    static std::atomic<int> n{0};
    return ++n;
}

}  // namespace

std::vector<std::int32_t> Started::pids() const {
    std::vector<std::int32_t> out;
    for (const auto& r : ready) out.push_back(r.first);
    return out;
}

std::int32_t Started::pid() const {
    if (detached) return ready.empty() ? 0 : ready.front().first;
    return spawned;
}

HelperProcesses::HelperProcesses(Orphans orphans)
    : token_("pellmark-run-" + std::to_string(::getpid()) + "-" +
             std::to_string(nextObjectNumber())),
      record_(folder_.path() / "record"),
      settled_(folder_.path() / "settled") {
    // The setting belongs to the whole test process: set it either way for this object's life and
    // give the earlier one back afterwards, so no object decides where another's orphans go (nor
    // leaves later tests with orphans of their own children to reap).
    ::prctl(PR_GET_CHILD_SUBREAPER, &previousSubreaper_, 0, 0, 0);
    ::prctl(PR_SET_CHILD_SUBREAPER, orphans == Orphans::comeBackHere ? 1 : 0, 0, 0, 0);
}

HelperProcesses::~HelperProcesses() {
    stopAll();
    ::prctl(PR_SET_CHILD_SUBREAPER, previousSubreaper_, 0, 0, 0);
}

std::int32_t HelperProcesses::start(const Settings& settings, std::size_t expectedMembers) {
    const std::string helper = PELLMARK_TEST_HELPER;
    return launch(helper, {helper}, settings, expectedMembers).pid();
}

Started HelperProcesses::startAs(const std::string& program, const std::vector<std::string>& argv,
                                 const Settings& settings, std::size_t expectedMembers) {
    std::filesystem::path executable = program;
    if (program.find('/') == std::string::npos) {
        executable = folder_.path() / "bin" / program;
        std::error_code ec;
        std::filesystem::create_directories(executable.parent_path(), ec);
        if (!std::filesystem::is_symlink(executable, ec))
            std::filesystem::create_symlink(PELLMARK_TEST_HELPER, executable);
    }
    return launch(executable, argv, settings, expectedMembers);
}

Started HelperProcesses::launch(const std::filesystem::path& executable,
                                const std::vector<std::string>& argv, const Settings& settings,
                                std::size_t expectedMembers) {
    const auto readyFile = folder_.path() / ("ready-" + std::to_string(readyFiles_.size()));
    std::map<std::string, std::string> env;
    for (const auto& [name, value] : settings) env[kSettingPrefix + name] = value;
    env[std::string(kSettingPrefix) + "READY"] = readyFile.string();
    env[std::string(kSettingPrefix) + "RECORD"] = record_.string();
    env[std::string(kSettingPrefix) + "SETTLED"] = settled_.string();
    env[kTokenName] = token_;
    SpawnVectors vectors(argv, env, kSettingPrefix);

    // Its own process group, so that one signal reaches it and the children it forks.
    posix_spawnattr_t attr;
    ::posix_spawnattr_init(&attr);
    ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    ::posix_spawnattr_setpgroup(&attr, 0);
    pid_t spawned = 0;
    const int rc =
        ::posix_spawn(&spawned, executable.c_str(), nullptr, &attr, vectors.argv(), vectors.envp());
    ::posix_spawnattr_destroy(&attr);
    if (rc != 0) throw std::runtime_error("could not start " + executable.string());
    started_.push_back(spawned);
    readyFiles_.push_back(readyFile);

    Started s;
    s.spawned = spawned;
    s.detached = settings.contains("DETACH");
    // Generous: on a busy machine touching a large allocation alone can take many seconds.
    eventually([&] { return readReadyLines(readyFile).size() >= expectedMembers; },
               std::chrono::seconds(30));
    s.ready = readReadyLines(readyFile);
    if (s.detached) {
        // The started process exits once its grandchild is set up; its pid may then be reused,
        // so its group is never signalled again.
        int status = 0;
        while (::waitpid(spawned, &status, 0) < 0 && errno == EINTR) {
        }
        started_.back() = 0;
    }
    if (s.ready.size() < expectedMembers)
        throw std::runtime_error("test helper " + executable.string() + " did not get ready");
    return s;
}

std::vector<std::pair<std::int32_t, std::int32_t>> HelperProcesses::members() const {
    std::vector<std::pair<std::int32_t, std::int32_t>> out;
    for (const auto& file : readyFiles_) {
        for (const auto& line : readReadyLines(file)) out.push_back(line);
    }
    return out;
}

std::vector<std::int32_t> HelperProcesses::termOrder() const {
    std::vector<std::int32_t> out;
    std::ifstream in(record_);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        long long pid = 0;
        if (fields >> pid) out.push_back(static_cast<std::int32_t>(pid));
    }
    return out;
}

bool HelperProcesses::waitForTermRecord(std::int32_t pid, double seconds) const {
    return eventually(
        [&] {
            for (auto p : termOrder()) {
                if (p == pid) return true;
            }
            return false;
        },
        secondsOf(seconds), std::chrono::milliseconds(5));
}

bool HelperProcesses::waitForMembers(std::size_t count, double seconds) const {
    return eventually([&] { return members().size() >= count; }, secondsOf(seconds),
                      std::chrono::milliseconds(5));
}

bool HelperProcesses::settled(std::int32_t pid, double seconds) const {
    auto answers = [&] {
        std::size_t count = 0;
        std::ifstream in(settled_);
        long long line = 0;
        while (in >> line) count += line == pid ? 1 : 0;
        return count;
    };
    const std::size_t before = answers();
    if (::kill(pid, SIGRTMIN) != 0) return false;
    return eventually([&] { return answers() > before; }, secondsOf(seconds),
                      std::chrono::milliseconds(2));
}

bool HelperProcesses::isRunning(std::int32_t pid) {
    const auto stat = procfs::ProcRoot().stat(pid);
    return stat && !procfs::isFinished(stat->state);
}

std::vector<std::int32_t> HelperProcesses::carryingToken() const {
    std::vector<std::int32_t> out;
    const std::string entry = std::string(kTokenName) + "=" + token_;
    procfs::FileBuffer buffer;
    procfs::ProcRoot().eachFile("environ", buffer, [&](std::int32_t pid, std::string_view env) {
        if (environmentHolds(env, entry)) out.push_back(pid);
    });
    return out;
}

void HelperProcesses::stopAll() {
    for (auto p : started_) {
        if (p > 0) ::kill(-p, SIGKILL);  // the helper's process group: it and its children
    }
    std::set<std::int32_t> known;
    for (auto p : started_) {
        if (p > 0) known.insert(p);
    }
    for (const auto& [pid, parent] : members()) known.insert(pid);
    // Only a process carrying this object's token is signalled, so a pid reused by another
    // process since it reported ready is never hit.
    eventually(
        [&] {
            for (auto pid : known) reapIfFinished(pid);
            const auto left = carryingToken();
            for (auto pid : left) {
                known.insert(pid);
                ::kill(pid, SIGKILL);
            }
            return left.empty();
        },
        std::chrono::seconds(10), std::chrono::milliseconds(5));
    // Children of this process (and orphans it adopted) are reaped once they have died.
    eventually(
        [&] {
            bool all = true;
            for (auto pid : known) all = reapIfFinished(pid) && all;
            return all;
        },
        std::chrono::seconds(10), std::chrono::milliseconds(2));
    started_.clear();
    readyFiles_.clear();
}

}  // namespace tarnwick::testing
