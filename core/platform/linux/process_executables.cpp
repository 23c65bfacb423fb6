/*
 * Lists the processes under a proc root and reads the executable link and argument vector of one
 * process at a time. A pid from the list may be gone when it is asked about, so a failed read
 * answers nullopt.
 */
#include "platform/process_executables.h"

#include <unistd.h>

#include <charconv>

#include "common/atomic_file.h"

namespace tarnwick {
namespace {

class ProcExecutables : public ProcessExecutables {
public:
    explicit ProcExecutables(std::filesystem::path root) : root_(std::move(root)) {}

    std::vector<std::int32_t> pids() override {
        std::vector<std::int32_t> out;
        std::error_code ec;
        // With an error_code, an unreadable root or a failed step does not throw; the loop ends
        // and the pids found so far are returned.
        std::filesystem::directory_iterator it(root_, ec);
        for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
            const std::string name = it->path().filename().string();
            std::int32_t pid = 0;
            auto [end, err] = std::from_chars(name.data(), name.data() + name.size(), pid);
            // The whole name must be a positive number: "12" passes, "self" and "12a" do not.
            if (err == std::errc{} && end == name.data() + name.size() && pid > 0) out.push_back(pid);
        }
        return out;
    }

    std::optional<std::string> executablePath(std::int32_t pid) override {
        const std::string link = (root_ / std::to_string(pid) / "exe").string();
        std::string buffer(4096, '\0');
        const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size());
        // readlink cuts a long path silently, so a length that fills all 4096 bytes may be a cut
        // path and is refused.
        if (length <= 0 || static_cast<size_t>(length) >= buffer.size()) return std::nullopt;
        buffer.resize(static_cast<size_t>(length));
        return buffer;
    }

    std::optional<std::vector<std::string>> arguments(std::int32_t pid) override {
        auto bytes = readWholeFile(root_ / std::to_string(pid) / "cmdline");
        if (!bytes || bytes->empty()) return std::nullopt;
        std::vector<std::string> out;
        size_t start = 0;
        while (start < bytes->size()) {
            size_t end = bytes->find('\0', start);
            // The last argument may lack its NUL. Empty arguments are kept: "a\0\0b\0" gives "a",
            // "" and "b".
            if (end == std::string::npos) end = bytes->size();
            out.emplace_back(bytes->substr(start, end - start));
            start = end + 1;
        }
        return out;
    }

private:
    std::filesystem::path root_;
};

}  // namespace

std::unique_ptr<ProcessExecutables> makeProcessExecutables(const std::filesystem::path& procRoot) {
    return std::make_unique<ProcExecutables>(procRoot);
}

}  // namespace tarnwick
