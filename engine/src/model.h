#pragma once

// The engine's data: one check flows Snapshot -> (Consumer list, Advice) -> an output mode.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pellmark/platform_words.h"

namespace tarnwick {

// One running process, as the inventory reports it.
struct ProcInfo {
    std::string name;      // display-ready process name (see the inventory for its Linux form)
    std::string cmd;       // cleaned, redacted, capped command line; empty without arguments
    std::string exe;       // file name of the executable (argv[0]'s last component); may be empty
    std::uint64_t mb = 0;  // memory cost in whole MiB
    std::uint64_t run_secs = 0;
    std::uint64_t cpu_secs = 0;  // 0 when not known
    std::int32_t pid = 0;
    std::int32_t ppid = 0;    // 0 when there is none
    bool in_launchd = false;  // run by the service manager as a job
    bool adopted = false;     // "adopted by launchd": parent is pid 1 or the user's service manager
    bool renderer_arg = false;   // an argument is "--type=renderer"
    bool extension_arg = false;  // an argument is "--extension-process"
};

struct TabEntry {
    std::string title;
    std::string site;
    friend bool operator==(const TabEntry&, const TabEntry&) = default;
};

// Open tabs of one running browser.
struct BrowserTabs {
    std::string app;             // application name, e.g. "Google Chrome"
    std::vector<TabEntry> tabs;  // a sample of at most 12
    std::uint64_t count = 0;     // tabs the browser reported
};

// One check's view of the machine.
struct Snapshot {
    std::optional<std::uint64_t> pageins;  // the cumulative counter, as the document reports it
    // Page-ins of the recent past scaled to ten minutes; absent without an earlier reading younger
    // than ten minutes (see collect/pageins_rate.h). The judgement reads this, not the counter.
    std::optional<std::uint64_t> recent_pageins;
    std::optional<std::uint64_t> compressed_mb;
    // Processes the kernel's out-of-memory killer ended since boot; absent where not counted.
    std::optional<std::uint64_t> oom_kills;
    std::vector<ProcInfo> processes;         // heaviest first, stable
    std::vector<std::string> process_names;  // names in the same order, for the tab reader
    std::vector<BrowserTabs> browser_tabs;
    std::uint64_t ram_total_mb = 0;
    std::uint64_t ram_used_mb = 0;
    double swap_pct = 0.0;
    std::uint64_t swap_total_mb = 0;
    std::uint64_t swap_used_mb = 0;
    double load_1m = 0.0;
    std::uint64_t ncpu = 1;
    std::optional<std::uint8_t> pressure_free_pct;
    std::optional<std::uint8_t> pressure_level;
};

enum class Level { Ok = 0, Warn = 1, Critical = 2 };

struct Thresholds {
    double swap_warn_pct = 75.0;
    double swap_crit_pct = 85.0;
    std::uint64_t max_actions = 12;
    std::uint64_t min_action_mb = 100;
    double load_warn_per_core = 4.0;
    double load_crit_per_core = 10.0;
};

enum class ActionKind { Quit, Guide };

struct AdviceAction {
    std::string label;
    std::optional<std::string> detail;
    std::vector<std::int32_t> pids;
    std::uint64_t reclaim_mb = 0;
    ActionKind kind = ActionKind::Quit;
    bool auto_safe = false;
};

struct Advice {
    Level level = Level::Ok;
    std::string headline;
    std::vector<std::string> reasons;
    std::vector<AdviceAction> actions;
    std::vector<std::string> breakdown;
};

// One entry of the document's "consumers".
struct Consumer {
    std::string name;
    std::vector<std::int32_t> pids;
    std::optional<std::string> profile;
    std::optional<std::string> detail;
    std::optional<std::int32_t> root_pid;
    std::string kind;  // "app", "agent", "browser", "agent_profile", "kept_profile", ...
    std::uint64_t mb = 0;
    // Of the control groups (scopes) its processes run in, where the system keeps them: the
    // highest share of the last ten seconds in which a task waited on memory, and how many tasks
    // the kernel ended at those groups' limits.
    std::optional<double> memory_pressure_pct;
    std::optional<std::uint64_t> oom_kills;
};

// What the engine takes from its environment, read once at start and passed down.
struct EngineEnv {
    std::vector<std::string> keep_profiles;  // TARNWICK_KEEP_PROFILES, split and trimmed
    std::string sessions_folder;             // TARNWICK_CLAUDE_SESSIONS_DIR or ~/.claude/sessions
    std::int32_t self_pid = 0;               // the engine's own pid (its ancestry is "own")
    Platform platform = kThisPlatform;       // whose words the texts use
    // Where one-shot runs keep small state between runs: $XDG_RUNTIME_DIR/tarnwick ($TMPDIR on
    // macOS); empty when that variable is unset, and then nothing is kept.
    std::string state_folder;
    // TARNWICK_PRESSURE_FILE: a pressure file whose stall total the daemon polls instead of
    // registering the kernel's trigger on /proc/pressure/memory (for tests); empty: the kernel's.
    std::string pressure_file;
};

}  // namespace tarnwick
