#pragma once

// The KERN_PROCARGS2 buffer: what macOS hands back for one process's arguments.
//
//   int argc                    4 bytes, host byte order
//   exec path, NUL              the path the executable was started from
//   NUL padding                 zero or more NULs, up to the next word boundary
//   argv[0] ... argv[argc-1]    each NUL-terminated (an argument may be empty)
//   environment                 NUL-terminated "NAME=value" strings, up to an empty string or the
//                               end of the buffer
//
// The buffer is another process's memory and may be cut short (a process may also rewrite its
// own argument area), so nothing in it is trusted: a string without its NUL is dropped, and an
// argc larger than the strings present yields the strings present.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

struct ProcArgs {
    std::string exec_path;
    std::vector<std::string> argv;
    std::vector<std::string> environment;
};

// The parsed buffer; nothing when it is too short to hold argc or argc is negative.
std::optional<ProcArgs> parse_procargs2(std::string_view buffer);

// The last component of a path ("" for "" or a path ending in "/").
std::string_view path_file_name(std::string_view path);

}  // namespace tarnwick
