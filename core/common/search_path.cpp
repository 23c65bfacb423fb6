#include "common/search_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "common/text_pieces.h"

namespace tarnwick {

std::optional<std::string> findOnSearchPath(std::string_view name, std::string_view searchPath) {
    if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
    for (std::string_view folder : splitKeepingEmpty(searchPath, ':')) {
        if (folder.empty() || folder.front() != '/') continue;
        std::string candidate(folder);
        if (candidate.back() != '/') candidate += '/';
        candidate += name;
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::string processSearchPath() {
    const char* path = std::getenv("PATH");
    return (path != nullptr && *path != '\0') ? path : "/usr/local/bin:/usr/bin:/bin";
}

}  // namespace tarnwick
