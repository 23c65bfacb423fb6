#pragma once

#include <string>

namespace tarnwick {

// Reads a whole (pseudo-)file into `out`, reusing its storage; false when it cannot be opened
// or read. /proc files report no size, so this reads until end of file.
bool read_file_into(const std::string& path, std::string& out);

// Same, relative to an open directory.
bool read_file_at(int dir_fd, const char* relative_path, std::string& out);

}  // namespace tarnwick
