#include "testing/memory_cgroup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "testing/eventually.h"

namespace tarnwick::testing {
namespace {

struct MemoryRoot {
    std::string path;
    bool unified = false;
};

// The hierarchy with the memory controller: v1's own, else the unified one when it offers it.
std::optional<MemoryRoot> memoryRoot() {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists("/sys/fs/cgroup/memory/memory.limit_in_bytes", ec) ||
        fs::exists("/sys/fs/cgroup/memory/cgroup.procs", ec)) {
        return MemoryRoot{"/sys/fs/cgroup/memory", false};
    }
    std::ifstream controllers("/sys/fs/cgroup/cgroup.controllers");
    for (std::string name; controllers >> name;) {
        if (name == "memory") return MemoryRoot{"/sys/fs/cgroup", true};
    }
    return std::nullopt;
}

bool writeText(const std::string& file, const std::string& text) {
    std::ofstream out(file);
    out << text;
    out.flush();
    return static_cast<bool>(out);
}

}  // namespace

MemoryCgroup::MemoryCgroup(std::uint64_t limitBytes) {
    static std::atomic<int> made{0};
    const auto root = memoryRoot();
    if (!root) {
        whyNot_ = "no cgroup hierarchy with the memory controller is mounted here";
        return;
    }
    const std::string folder = root->path + "/pellmark-test-" + std::to_string(::getpid()) +
                               "-memory-" + std::to_string(made++);
    if (::mkdir(folder.c_str(), 0755) != 0) {
        whyNot_ = "cannot make " + folder + ": " + std::strerror(errno) +
                  " (cgroups are made by root only)";
        return;
    }
    const std::string limit = std::to_string(limitBytes);
    const bool limited = root->unified ? writeText(folder + "/memory.max", limit)
                                       : writeText(folder + "/memory.limit_in_bytes", limit);
    if (!limited) {
        whyNot_ = "cannot set the memory limit of " + folder;
        ::rmdir(folder.c_str());
        return;
    }
    root_ = root->path;
    folder_ = folder;
}

MemoryCgroup::~MemoryCgroup() {
    if (!made()) return;
    eventually(
        [&] {
            std::ifstream procs(folder_ + "/cgroup.procs");
            for (std::string pid; std::getline(procs, pid);) {
                writeText(root_ + "/cgroup.procs", pid + "\n");
            }
            return ::rmdir(folder_.c_str()) == 0 || errno == ENOENT;
        },
        std::chrono::seconds(5), std::chrono::milliseconds(10));
}

bool MemoryCgroup::add(std::int32_t pid) const {
    return made() && writeText(folder_ + "/cgroup.procs", std::to_string(pid) + "\n");
}

MemoryPressure::MemoryPressure() : cgroup_(16u << 20) {}

MemoryPressure::~MemoryPressure() { readers_.stopAll(); }

bool MemoryPressure::start() {
    if (!cgroup_.made()) {
        whyNot_ = cgroup_.whyNot();
        return false;
    }
    // Four times the limit: a pass never finds its pages still cached.
    const std::string file = (readers_.dir() / "pages").string();
    {
        std::ofstream out(file, std::ios::binary);
        const std::string block(1u << 20, 'p');
        for (int i = 0; i < 64 && out; ++i) out << block;
        if (!out) {
            whyNot_ = "cannot write " + file + " (no disk space?)";
            return false;
        }
    }
    for (int i = 0; i < 2; ++i) {
        const std::int32_t pid = readers_.start({{"THRASH_FILE", file}});
        if (!cgroup_.add(pid)) {
            whyNot_ = "cannot move a reader into " + cgroup_.folder();
            return false;
        }
    }
    return true;
}

}  // namespace tarnwick::testing
