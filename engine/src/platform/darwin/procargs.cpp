#include "platform/darwin/procargs.h"

#include <algorithm>
#include <cstring>

namespace tarnwick {

namespace {

// Reads one NUL-terminated string at `pos` and moves past its NUL; nothing (and `pos` unchanged)
// when the buffer ends before the NUL.
std::optional<std::string_view> procargs_take_string(std::string_view buffer, std::size_t& pos) {
    const auto nul = buffer.find('\0', pos);
    if (nul == std::string_view::npos) return std::nullopt;
    const auto text = buffer.substr(pos, nul - pos);
    pos = nul + 1;
    return text;
}

}  // namespace

std::optional<ProcArgs> parse_procargs2(std::string_view buffer) {
    std::int32_t argc = 0;
    if (buffer.size() < sizeof argc) return std::nullopt;
    std::memcpy(&argc, buffer.data(), sizeof argc);
    if (argc < 0) return std::nullopt;

    ProcArgs args;
    std::size_t pos = sizeof argc;
    const auto exec_path = procargs_take_string(buffer, pos);
    if (!exec_path) return args;  // cut inside the exec path: nothing usable
    args.exec_path = std::string(*exec_path);

    // The padding after the exec path; an empty argv[0] cannot be told from it.
    while (pos < buffer.size() && buffer[pos] == '\0') ++pos;

    // Each string holds at least its NUL, so a hostile argc never reserves more than the buffer.
    const auto most = static_cast<std::size_t>(argc);
    args.argv.reserve(std::min(most, buffer.size() - pos));
    while (args.argv.size() < most) {
        const auto arg = procargs_take_string(buffer, pos);
        if (!arg) return args;
        args.argv.emplace_back(*arg);
    }
    while (pos < buffer.size()) {
        const auto entry = procargs_take_string(buffer, pos);
        if (!entry || entry->empty()) break;
        args.environment.emplace_back(*entry);
    }
    return args;
}

std::string_view path_file_name(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace tarnwick
