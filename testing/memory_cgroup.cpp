#include "testing/memory_cgroup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "testing/eventually.h"

namespace tarnwick::testing {
namespace {

bool writeText(const std::string& file, const std::string& text) {
    std::ofstream out(file);
    out << text;
    out.flush();
    return static_cast<bool>(out);
}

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
    const std::string folder = root_ + "/pellmark-oom-test-" + std::to_string(::getpid());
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
        writeText(folder + "/memory.memsw.limit_in_bytes", std::to_string(limitBytes) + "\n");
    } else {
        writeText(folder + "/memory.swap.max", "0\n");
    }
    folder_ = folder;
}

MemoryCgroup::~MemoryCgroup() {
    if (folder_.empty()) return;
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

}  // namespace tarnwick::testing
