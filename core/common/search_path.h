#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

// The first executable regular file called `name` in the colon-separated folders of
// `searchPath` (the form of PATH), as an absolute path; nullopt when there is none. Relative
// folders and empty entries are skipped, so the answer never depends on the working directory.
// A name with a "/" is never looked up.
std::optional<std::string> findOnSearchPath(std::string_view name, std::string_view searchPath);

// The folders the operating system's own programs live in. Programs the application starts on
// its own account (systemctl, pkexec, journalctl, dpkg-query) are looked up here, never on the
// user's PATH: a program the user (or anything running as the user) can replace must never run
// behind an administrator's password prompt.
inline constexpr std::string_view kSystemToolFolders = "/usr/bin:/bin:/usr/sbin:/sbin";

// The first executable regular file called `name` in `folders` (the form of PATH) that is owned
// by `owner` (root unless a test says otherwise) and writable by nobody else, in a folder that is
// likewise owned and not writable by others; links are followed and the file they reach is
// checked. nullopt when there is none.
std::optional<std::string> findSystemTool(std::string_view name,
                                          std::string_view folders = kSystemToolFolders,
                                          unsigned owner = 0);

// This process's PATH, or the usual system folders when it is unset.
std::string processSearchPath();

}  // namespace tarnwick
