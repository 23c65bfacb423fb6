/*
 * Turns session files into consumers with their process trees. A first pass pairs each file's pid
 * with a running process and its JSON, and a second walks the trees. They cannot be merged: a walk
 * stops at the pid of any other live session, so the full set must be known first. The process
 * self_pid and its ancestors are kept out of both passes. The pids of all trees are also gathered
 * in one set, which lets the caller keep them out of the instance groups.
 */
#include "classify/agent_sessions.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "common/duration_text.h"
#include "common/text.h"
#include "common/text_scan.h"

namespace tarnwick {

namespace {

namespace fs = std::filesystem;

struct SessionFile {
    std::int32_t pid = 0;
    fs::path path;
};

struct Session {
    const ProcInfo* process = nullptr;
    nlohmann::json doc;
};

// Session files in name order, so that the result is stable from run to run.
std::vector<SessionFile> list_session_files(const std::string& folder) {
    std::vector<SessionFile> out;
    std::error_code ec;
    // The error_code overload does not throw, so a missing or unreadable folder simply means no
    // sessions.
    fs::directory_iterator it(folder, ec);
    if (ec) return out;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const fs::path& path = it->path();
        if (path.extension() != ".json") continue;
        // The name without its extension must parse as a number: "4242.json" is listed,
        // "notes.json" is not.
        if (const auto pid = parse_i32(path.stem().string())) out.push_back({*pid, path});
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    return out;
}

constexpr std::uintmax_t kSessionFileMaxBytes = 64 * 1024;

std::optional<nlohmann::json> read_session(const fs::path& path) {
    std::error_code ec;
    // Only a regular file: a directory or a FIFO under that name must not block or fail the run.
    // A session file is a few hundred bytes: a larger one (a sparse file of gigabytes) is not
    // read at all.
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    const auto size = fs::file_size(path, ec);
    if (ec || size > kSessionFileMaxBytes) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // Asks for one byte more than the limit, so a file that passed the size check can still be
    // caught: 65537 bytes read means too large, 65536 or fewer are accepted.
    std::string text(kSessionFileMaxBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer puts the stream in a failed state, so the byte count is what
    // tells how much arrived.
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kSessionFileMaxBytes) return std::nullopt;  // it grew meanwhile
    // The last argument turns exceptions off: malformed or empty text comes back as a discarded
    // value.
    auto doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    return doc;
}

// A missing member and one that is not a string both read as empty, so a file with odd types does
// not throw.
std::string string_member(const nlohmann::json& doc, const char* key) {
    const auto it = doc.find(key);
    return it != doc.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string folder_name(const nlohmann::json& doc) {
    // Needs a named string, because cwd below is a view into it.
    const std::string cwd_text = string_member(doc, "cwd");
    std::string_view cwd = cwd_text;
    while (cwd.size() > 1 && cwd.ends_with('/')) cwd.remove_suffix(1);
    // "/work/app/" gives "app". A path of "/" alone leaves nothing after the slash and reads
    // "home".
    const auto last = after_last(cwd, '/');
    return last.empty() || last == "." || last == ".." ? "home" : std::string(last);
}

}  // namespace

AgentSessions agent_sessions(const ProcessIndex& index, const std::string& folder,
                             std::int32_t self_pid) {
    AgentSessions out;
    const auto own = index.ancestry(self_pid);

    std::vector<Session> live;
    std::unordered_set<std::int32_t> live_pids;
    for (const auto& file : list_session_files(folder)) {
        // If two file names give the same pid, the first usable one in path order wins.
        if (file.pid < 2 || own.contains(file.pid) || live_pids.contains(file.pid)) continue;
        const ProcInfo* p = index.find(file.pid);
        if (!p || p->in_launchd) continue;
        auto doc = read_session(file.path);
        if (!doc) continue;
        live.push_back({p, std::move(*doc)});
        // Added only once the file was read. A process whose file is unusable starts no tree of
        // its own and can still belong to the session above it.
        live_pids.insert(file.pid);
    }

    for (const auto& session : live) {
        const ProcInfo& root = *session.process;
        // A nested live session is cut off here and gets its own tree, so its memory is not
        // counted twice.
        const auto tree = index.tree(root, [&](const ProcInfo& c) {
            return c.pid >= 2 && !own.contains(c.pid) && !live_pids.contains(c.pid) &&
                   !c.in_launchd;
        });
        Consumer c;
        std::unordered_set<std::int32_t> seen;
        for (const ProcInfo* p : tree) {
            if (!seen.insert(p->pid).second) continue;
            c.pids.push_back(p->pid);
            c.mb += p->mb;
        }
        std::sort(c.pids.begin(), c.pids.end());

        const std::string name = string_member(session.doc, "name");
        c.name = name.empty() ? "Claude session" : name;
        const auto status = session.doc.find("status");
        const std::string status_text = status != session.doc.end() && status->is_string()
                                            ? status->get<std::string>()
                                            : "unknown";
        c.detail = folder_name(session.doc) + " · " + status_text + " · up " +
                   duration_text(root.run_secs);
        c.root_pid = root.pid;
        c.kind = "agent_session";
        out.pids.insert(c.pids.begin(), c.pids.end());
        out.consumers.push_back(std::move(c));
    }
    return out;
}

}  // namespace tarnwick
