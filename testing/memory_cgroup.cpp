/*
 * Creates a memory-limited control group by writing kernel files, and runs two helper readers
 * inside one to cause reclaim. The MemoryCgroup constructor picks a hierarchy, makes a folder and
 * sets the limit; folder_ is filled in last, so made(), add() and the destructor treat a half-made
 * group as none. Setup failures leave a reason in whyNot_ instead of throwing, and
 * MemoryPressure::start() passes that reason on. It must write its file before it starts the
 * readers, which are given its path.
 */
#include "testing/memory_cgroup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "testing/eventually.h"

namespace tarnwick::testing {
namespace {

// The flush matters: the kernel's refusal of a value shows only when the buffered text is really
// written, and the stream's state must reflect that before it is returned.
bool writeText(const std::string& file, const std::string& text) {
    std::ofstream out(file);
    out << text;
    out.flush();
    return static_cast<bool>(out);
}

// Compares whole words. Where the root has no cgroup.controllers file, the loop reads nothing and
// the result is false.
bool hasMemoryController(const std::string& root) {
    std::ifstream in(root + "/cgroup.controllers");
    for (std::string word; in >> word;)
        if (word == "memory") return true;
    return false;
}

}  // namespace

MemoryCgroup::MemoryCgroup(std::uint64_t limitBytes) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string limitFile;
    if (hasMemoryController("/sys/fs/cgroup")) {
        root_ = "/sys/fs/cgroup";
        version_ = "v2";
        limitFile = "memory.max";
    } else if (fs::exists("/sys/fs/cgroup/memory/memory.limit_in_bytes", ec)) {
        root_ = "/sys/fs/cgroup/memory";
        version_ = "v1";
        limitFile = "memory.limit_in_bytes";
    } else {
        whyNot_ = "no memory controller is mounted under /sys/fs/cgroup";
        return;
    }
    static std::atomic<int> made{0};
    const std::string folder = root_ + "/pellmark-test-" + std::to_string(::getpid()) + "-memory-" +
                               std::to_string(made++);
    if (::mkdir(folder.c_str(), 0755) != 0) {
        whyNot_ = "cannot make " + folder + ": " + std::strerror(errno) +
                  " (cgroups are made by root only)";
        return;
    }
    if (!writeText(folder + "/" + limitFile, std::to_string(limitBytes) + "\n")) {
        whyNot_ = "cannot set " + folder + "/" + limitFile;
        ::rmdir(folder.c_str());
        return;
    }
    // Swap must not let the process escape the limit: v1's memory+swap limit, v2's swap limit.
    if (version_ == "v1") {
        // Must follow the memory limit, since v1 rejects a memory+swap limit below the memory
        // limit. The result is ignored because the file may not exist.
        writeText(folder + "/memory.memsw.limit_in_bytes", std::to_string(limitBytes) + "\n");
    } else {
        writeText(folder + "/memory.swap.max", "0\n");
    }
    folder_ = folder;
}

MemoryCgroup::~MemoryCgroup() {
    if (folder_.empty()) return;
    // rmdir fails while the group has members, so each round moves out whoever is listed, one pid
    // per write, and tries again for up to 5 seconds.
    eventually(
        [&] {
            std::ifstream procs(folder_ + "/cgroup.procs");
            for (std::string pid; std::getline(procs, pid);)
                writeText(root_ + "/cgroup.procs", pid + "\n");
            return ::rmdir(folder_.c_str()) == 0 || errno == ENOENT;
        },
        std::chrono::seconds(5), std::chrono::milliseconds(10));
}

bool MemoryCgroup::add(std::int32_t pid) const {
    return made() && writeText(folder_ + "/cgroup.procs", std::to_string(pid) + "\n");
}

MemoryPressure::MemoryPressure() : cgroup_(16u << 20) {}

// The readers must be dead before cgroup_ is destroyed, so that its folder can be removed.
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
        // 64 blocks of 1 MiB make 64 MiB, against the 16 MiB (16u << 20) limit.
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
