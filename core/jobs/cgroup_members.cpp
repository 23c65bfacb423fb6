#include "jobs/cgroup_members.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/text_pieces.h"

namespace tarnwick {
namespace {

// Reads a small /proc file with one read(2) loop; nullopt when it cannot be opened.
std::optional<std::string> readSmallFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    ::close(fd);
    return text;
}

std::optional<Pid> pidFromName(const char* name) {
    if (name[0] < '1' || name[0] > '9') return std::nullopt;
    return parseInt32(name);
}

}  // namespace

std::vector<std::string> serviceCgroupPaths(std::string_view cgroupText) {
    std::vector<std::string> paths;
    for (std::string_view line : splitLines(cgroupText)) {
        // hierarchy-id:controllers:path; the path itself may contain ":".
        const size_t first = line.find(':');
        if (first == std::string_view::npos) continue;
        const size_t second = line.find(':', first + 1);
        if (second == std::string_view::npos) continue;
        const std::string_view id = line.substr(0, first);
        const std::string_view controllers = line.substr(first + 1, second - first - 1);
        if ((id == "0" && controllers.empty()) || controllers == "name=systemd") {
            paths.emplace_back(line.substr(second + 1));
        }
    }
    return paths;
}

std::optional<char> stateLetterFromStat(std::string_view statText) {
    const size_t close = statText.rfind(')');
    if (close == std::string_view::npos || close + 2 >= statText.size()) return std::nullopt;
    const char state = statText[close + 2];
    if (state < 'A' || state > 'z') return std::nullopt;
    return state;
}

std::map<std::string, std::vector<CgroupProcess>> readCgroupMembers(
    const std::string& procRoot, const std::set<std::string>& wanted) {
    std::map<std::string, std::vector<CgroupProcess>> members;
    if (wanted.empty()) return members;
    DIR* dir = ::opendir(procRoot.c_str());
    if (dir == nullptr) return members;
    std::string path;
    while (const dirent* entry = ::readdir(dir)) {
        const auto pid = pidFromName(entry->d_name);
        if (!pid) continue;
        path.assign(procRoot).append("/").append(entry->d_name).append("/cgroup");
        const auto cgroupText = readSmallFile(path);
        if (!cgroupText) continue;
        for (const std::string& group : serviceCgroupPaths(*cgroupText)) {
            if (wanted.count(group) == 0) continue;
            path.assign(procRoot).append("/").append(entry->d_name).append("/stat");
            const auto statText = readSmallFile(path);
            const auto state = statText ? stateLetterFromStat(*statText) : std::nullopt;
            if (state) members[group].push_back({*pid, *state});
            break;
        }
    }
    ::closedir(dir);
    for (auto& [group, list] : members) {
        std::sort(list.begin(), list.end(),
                  [](const CgroupProcess& a, const CgroupProcess& b) { return a.pid < b.pid; });
    }
    return members;
}

std::optional<char> readProcessState(const std::string& procRoot, Pid pid) {
    const auto text = readSmallFile(procRoot + "/" + std::to_string(pid) + "/stat");
    return text ? stateLetterFromStat(*text) : std::nullopt;
}

bool processTableReadable(const std::string& procRoot) {
    DIR* dir = ::opendir(procRoot.c_str());
    if (dir == nullptr) return false;
    ::closedir(dir);
    return true;
}

}  // namespace tarnwick
