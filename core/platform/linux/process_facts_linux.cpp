/*
 * Answers questions about one process by reading its entries under procRoot afresh on each call,
 * with nothing cached. Links go through readLink and text files through readSmallFile; both turn a
 * failure into nullopt, which the callers pass on. The text is then split by parseCmdline for
 * arguments, or handed to procfs for the footprint.
 */
#include "platform/linux/process_facts_linux.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <system_error>

#include "pellmark/proc_status.h"
#include "pellmark/utf8.h"

namespace tarnwick {
namespace {

std::optional<std::string> readLink(const std::filesystem::path& path) {
    std::error_code ec;
    auto target = std::filesystem::read_symlink(path, ec);
    if (ec) return std::nullopt;
    auto text = target.string();
    if (text.empty()) return std::nullopt;
    return text;
}

std::optional<std::string> readSmallFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // Reads until the end of the stream instead of asking for a size first, because proc files
    // report a size of zero.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

}  // namespace

LinuxProcessFacts::LinuxProcessFacts(std::filesystem::path procRoot)
    : procRoot_(std::move(procRoot)) {}

std::filesystem::path LinuxProcessFacts::entry(Pid pid, const char* name) const {
    return procRoot_ / std::to_string(pid) / name;
}

std::optional<std::string> LinuxProcessFacts::executablePath(Pid pid) const {
    // Pids below 1 name no single process and would otherwise become a path such as PROC/-1/exe.
    if (pid < 1) return std::nullopt;
    return readLink(entry(pid, "exe"));
}

std::optional<std::vector<std::string>> LinuxProcessFacts::arguments(Pid pid) const {
    if (pid < 1) return std::nullopt;
    auto bytes = readSmallFile(entry(pid, "cmdline"));
    if (!bytes) return std::nullopt;
    return parseCmdline(*bytes);
}

std::optional<std::string> LinuxProcessFacts::workingDirectory(Pid pid) const {
    if (pid < 1) return std::nullopt;
    return readLink(entry(pid, "cwd"));
}

std::optional<std::uint64_t> LinuxProcessFacts::footprintBytes(Pid pid) const {
    if (pid < 1) return std::nullopt;
    auto status = readSmallFile(entry(pid, "status"));
    if (!status) return std::nullopt;
    return procfs::footprintFromStatus(*status);
}

Pid LinuxProcessFacts::responsiblePid(Pid pid) const { return pid; }

std::uint32_t LinuxProcessFacts::currentUserId() const {
    // The real user id of this program, not the effective one.
    return static_cast<std::uint32_t>(::getuid());
}

std::optional<std::vector<std::string>> parseCmdline(std::string_view bytes) {
    if (bytes.empty()) return std::nullopt;
    std::vector<std::string> args;
    std::size_t start = 0;
    // Each pass takes the bytes up to the next NUL: "ls\0-l\0" gives "ls" and "-l", with no empty
    // argument after the final NUL. An empty argument in the middle is kept.
    while (start < bytes.size()) {
        auto nul = bytes.find('\0', start);
        // A process that rewrote its title may leave no final NUL: the rest is one argument.
        if (nul == std::string_view::npos) nul = bytes.size();
        // Arguments are raw bytes on Linux, so invalid UTF-8 is replaced here, after the split,
        // one argument at a time.
        args.push_back(replacingInvalidUtf8(bytes.substr(start, nul - start)));
        start = nul + 1;
    }
    return args;
}

std::unique_ptr<ProcessFacts> makeProcessFacts() { return std::make_unique<LinuxProcessFacts>(); }

}  // namespace tarnwick
