/*
 * Looks up a program by bare name in a colon-separated list of folders, at two levels of
 * strictness. findOnSearchPath takes the first regular file this process may execute, while
 * findSystemTool also resolves links and checks who owns and who can write the file and its
 * folders. Both try the folders in list order and return the folder joined with the name, not the
 * target of a link. processSearchPath supplies a list in the same form from the environment.
 */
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
        // The file type is checked as well because a folder usually has execute bits too, which
        // access() alone would accept.
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return std::nullopt;
}

namespace {

// Owned by `owner` and writable by nobody else.
bool ownedAndGuarded(const struct stat& info, unsigned owner) {
    // Mode 0755 passes; 0775 fails on the group's write bit, and so does 1777, as the sticky bit
    // is not considered.
    return info.st_uid == owner && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

std::optional<std::string> findSystemTool(std::string_view name, std::string_view folders,
                                          unsigned owner) {
    if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
    for (std::string_view folder : splitKeepingEmpty(folders, ':')) {
        if (folder.empty() || folder.front() != '/') continue;
        std::string candidate(folder);
        if (candidate.back() != '/') candidate += '/';
        candidate += name;
        // realpath allocates the result, hence the free below; it returns null for a missing name
        // or a broken link, and the search moves on.
        char* real = ::realpath(candidate.c_str(), nullptr);
        if (real == nullptr) continue;
        std::string resolved(real);
        std::free(real);
        // The program the link reaches, its folder and the folder of the name itself: none may be
        // changed by anyone but the owner.
        struct stat file {};
        if (::stat(resolved.c_str(), &file) != 0 || !S_ISREG(file.st_mode) ||
            (file.st_mode & S_IXUSR) == 0 || !ownedAndGuarded(file, owner))
            continue;
        bool guarded = true;
        // A program directly under the root leaves an empty folder after the cut, which the loop
        // reads as "/".
        for (const std::string& dir :
             {resolved.substr(0, resolved.rfind('/')), std::string(folder)}) {
            struct stat info {};
            guarded = guarded && ::stat(dir.empty() ? "/" : dir.c_str(), &info) == 0 &&
                      ownedAndGuarded(info, owner);
        }
        if (!guarded) continue;
        return candidate;
    }
    return std::nullopt;
}

std::string processSearchPath() {
    const char* path = std::getenv("PATH");
    // A PATH that is set but empty gets the default as well, since its single empty entry would
    // find nothing.
    return (path != nullptr && *path != '\0') ? path : "/usr/local/bin:/usr/bin:/bin";
}

}  // namespace tarnwick
