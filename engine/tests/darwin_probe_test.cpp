// The macOS probe's portable half run here: OS calls answered by a fake, the macOS tools by
// stand-in scripts on PATH that print outputs in the tools' own formats (fixtures/macos/).
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "collect/snapshot.h"
#include "fake_tool_dir.h"
#include "platform/darwin/darwin_probe.h"

namespace tarnwick {
namespace {

using namespace std::string_literals;
using testing::FakeToolDir;
using testing::ScopedEnv;

// The macro must expand to a string literal, since it is joined to "/macos/" by literal
// concatenation.
const std::string k_macos_fixtures = TARNWICK_ENGINE_FIXTURES "/macos/";
// A fixed present, so that run times are exact: a start at k_darwin_now - 600 must read as 600
// seconds.
constexpr std::int64_t k_darwin_now = 1'797'000'000;
constexpr std::uint64_t k_darwin_mib = 1ull << 20;
constexpr std::uint64_t k_darwin_gib = 1ull << 30;

// Lays out one process's arguments as the kernel does: argc in host byte order, the path, three
// NULs of padding, then each argument with its NUL. argc is taken from argv, so the two agree, and
// the environment string at the end must not turn up among the parsed arguments.
std::string procargs_buffer(const std::string& exec_path, const std::vector<std::string>& argv) {
    const auto argc = static_cast<std::int32_t>(argv.size());
    std::string s(sizeof argc, '\0');
    std::memcpy(s.data(), &argc, sizeof argc);
    s += exec_path + "\0\0\0"s;
    for (const auto& a : argv) s += a + '\0';
    return s + "HOME=/Users/ann\0"s;
}

// Writes the sizes at offsets 0, 8 and 16 and leaves the last 8 bytes, page size and flag, at
// zero. avail must not exceed total, or the subtraction wraps.
std::string xsw_usage_bytes(std::uint64_t total, std::uint64_t avail) {
    std::string s(32, '\0');
    const std::uint64_t used = total - avail;
    std::memcpy(s.data(), &total, 8);
    std::memcpy(s.data() + 8, &avail, 8);
    std::memcpy(s.data() + 16, &used, 8);
    return s;
}

// What the OS calls answer for one process. An empty optional plays a call that gave no answer,
// for example for lack of permission.
struct FakeProcess {
    DarwinProcess entry;
    std::optional<std::string> procargs;
    std::optional<std::uint64_t> footprint;
    std::optional<std::uint64_t> resident;
    std::optional<std::int32_t> responsible;
};

// Answers the probe's OS calls from fixed memory figures and the processes list. The list is
// filled before the object is handed to the probe, which then owns it, so a test cannot change the
// answers afterwards.
class FakeDarwinCalls : public DarwinCalls {
public:
    std::vector<FakeProcess> processes;

    std::optional<std::uint64_t> memsize_bytes() override { return 16 * k_darwin_gib; }
    // 512 MiB available out of 2 GiB leaves 1536 MiB used, the 75 percent that the snapshot test
    // expects.
    std::optional<std::string> swapusage_bytes() override {
        return xsw_usage_bytes(2 * k_darwin_gib, 512 * k_darwin_mib);
    }
    std::optional<VmPageCounts> vm_page_counts() override {
        return VmPageCounts{301762, 161084, 262144, 2514};
    }
    std::uint64_t page_bytes() override { return 16384; }
    std::optional<double> load_1m() override { return 3.25; }
    std::uint64_t logical_cpus() override { return 8; }
    // Keeps the order of the list, which lets a test check the order in which the probe reports
    // processes.
    std::vector<DarwinProcess> list_processes() override {
        std::vector<DarwinProcess> list;
        for (const auto& p : processes) list.push_back(p.entry);
        return list;
    }
    std::optional<std::string> procargs2(std::int32_t pid) override { return find(pid).procargs; }
    std::optional<std::uint64_t> footprint_bytes(std::int32_t pid) override {
        return find(pid).footprint;
    }
    std::optional<std::uint64_t> resident_bytes(std::int32_t pid) override {
        return find(pid).resident;
    }
    std::optional<std::int32_t> responsible_pid(std::int32_t pid) override {
        return find(pid).responsible;
    }
    std::int64_t now_secs() override { return k_darwin_now; }

private:
    // Throws instead of giving a default, so a probe that asks about a pid outside the list fails
    // at once. Two such pids lie within its reach: 9999, responsible for process 847, and 555, the
    // parent of node. The reference points into the vector and holds only while that is unchanged.
    const FakeProcess& find(std::int32_t pid) const {
        for (const auto& p : processes) {
            if (p.entry.pid == pid) return p;
        }
        throw std::logic_error("asked about a pid it never listed");
    }
};

// These strings are built at start-up in the order of their definitions, so this prefix must stay
// above the two paths that use it.
const std::string k_webkit_xpc =
    "/System/Library/Frameworks/WebKit.framework/Versions/A/XPCServices/";
const std::string k_web_content =
    k_webkit_xpc + "com.apple.WebKit.WebContent.xpc/Contents/MacOS/com.apple.WebKit.WebContent";
const std::string k_networking =
    k_webkit_xpc + "com.apple.WebKit.Networking.xpc/Contents/MacOS/com.apple.WebKit.Networking";
const std::string k_chrome_helper =
    "/Applications/Google Chrome.app/Contents/Frameworks/Google Chrome Framework.framework/"
    "Helpers/Google Chrome Helper (Renderer).app/Contents/MacOS/Google Chrome Helper (Renderer)";
const std::string k_thumbnails =
    "/System/Library/Frameworks/QuickLook.framework/Versions/A/XPCServices/"
    "QuickLookThumbnailing.xpc/Contents/MacOS/QuickLookThumbnailing";

// A desktop's worth of processes as the macOS calls would describe them.
std::unique_ptr<FakeDarwinCalls> desktop_calls() {
    auto calls = std::make_unique<FakeDarwinCalls>();
    const auto args = [](const std::string& exec, std::vector<std::string> argv) {
        return procargs_buffer(exec, argv);
    };
    // Each entry gives pid, parent pid, short name and start time, followed by the argument
    // buffer, footprint, resident size and responsible pid. Where both sizes are present they
    // differ, so the expected memory shows which one was used.
    calls->processes = {
        // Another user's (root's) process: no arguments, no footprint; the resident size stands.
        {{1, 0, "launchd", k_darwin_now - 86400},
         std::nullopt,
         std::nullopt,
         12 * k_darwin_mib,
         std::nullopt},
        {{412, 1, "Finder", k_darwin_now - 3600},
         args("/System/Library/CoreServices/Finder.app/Contents/MacOS/Finder",
              {"/System/Library/CoreServices/Finder.app/Contents/MacOS/Finder"}),
         180 * k_darwin_mib,
         150 * k_darwin_mib,
         412},
        {{733, 1, "Safari", k_darwin_now - 7200},
         args("/Applications/Safari.app/Contents/MacOS/Safari",
              {"/Applications/Safari.app/Contents/MacOS/Safari"}),
         900 * k_darwin_mib,
         700 * k_darwin_mib,
         733},
        // XPC service that Safari is responsible for: named after Safari.
        {{845, 1, "com.apple.WebKit", k_darwin_now - 600},
         args(k_web_content, {k_web_content}),
         1200 * k_darwin_mib,
         800 * k_darwin_mib,
         733},
        // XPC service responsible for itself: keeps its own (widened) name.
        {{846, 1, "com.apple.WebKit", k_darwin_now - 600},
         args(k_networking, {k_networking}),
         60 * k_darwin_mib,
         50 * k_darwin_mib,
         846},
        // XPC service whose responsible process is not listed.
        {{847, 1, "QuickLookThumbna", k_darwin_now - 60},
         args(k_thumbnails, {k_thumbnails}),
         30 * k_darwin_mib,
         20 * k_darwin_mib,
         9999},
        // The short name is a 16-byte cut of the executable's file name.
        {{1020, 733, "Google Chrome He", k_darwin_now - 30},
         args(k_chrome_helper,
              {k_chrome_helper, "--type=renderer", "--user-data-dir=/tmp/agent profile"}),
         300 * k_darwin_mib,
         200 * k_darwin_mib,
         1020},
        // No footprint (no permission): the resident size.
        {{901, 555, "node", k_darwin_now - 100},
         args("/opt/homebrew/bin/node", {"node", "/Users/ann/app/server.js"}),
         std::nullopt,
         300 * k_darwin_mib,
         901},
        // Nothing readable at all; a start time in the future runs 0 seconds.
        {{950, 1, "mdworker_shared", k_darwin_now + 5},
         std::nullopt,
         std::nullopt,
         std::nullopt,
         std::nullopt},
    };
    return calls;
}

// The stand-in tools, each logging its arguments; `overrides` replaces a script's body, and an
// empty body leaves that tool out.
class MacosTools {
public:
    explicit MacosTools(const std::map<std::string, std::string>& overrides = {}) {
        std::map<std::string, std::string> bodies = {
            {"memory_pressure", "/bin/cat '" + k_macos_fixtures + "memory_pressure.txt'\n"},
            {"vm_stat", "/bin/cat '" + k_macos_fixtures + "vm_stat.txt'\n"},
            {"sysctl",
             "[ \"$1\" = -n ] || exit 64\n"
             "case \"$2\" in\n"
             "  vm.pageins) echo 9876543 ;;\n"
             "  kern.memorystatus_vm_pressure_level) echo 2 ;;\n"
             "  *) echo \"sysctl: unknown oid '$2'\" >&2; exit 1 ;;\n"
             "esac\n"},
            {"launchctl", "[ \"$1\" = list ] || exit 64\n/bin/cat '" + k_macos_fixtures +
                              "launchctl_list.txt'\n"},
            {"ps", "[ \"$1\" = -Ao ] && [ \"$2\" = pid=,time= ] || exit 64\n/bin/cat '" +
                       k_macos_fixtures + "ps_times.txt'\n"},
        };
        // Must come before the scripts are written. An override with an empty body stays in the
        // map and is skipped by the next loop.
        for (const auto& [name, body] : overrides) bodies[name] = body;
        for (const auto& [name, body] : bodies) {
            if (body.empty()) continue;
            // The log line comes before the body, so a tool that fails or kills itself is still
            // recorded. Without arguments "$*" is empty and the line ends in a space, as in
            // "memory_pressure ".
            dir_.add_script(name, "echo \"" + name + " $*\" >> '" + log() + "'\n" + body);
        }
    }
    std::string log() const { return dir_.file("runs.log").string(); }
    std::string runs() const { return testing::read_file(log()); }

private:
    // Must be declared before only_these_, whose initialiser asks it for the path. Destruction
    // runs the other way round, so the PATH override ends before the folder object does.
    FakeToolDir dir_;
    ScopedEnv only_these_{"PATH", dir_.path().string()};
};

// Keeps a copy of each process under its pid, so that results can be looked up after the callback
// has returned. order receives the pids as they arrive and may be null when the order does not
// matter.
std::map<std::int32_t, ProbedProcess> read_darwin_processes(DarwinProbe& probe,
                                                            std::vector<int>* order) {
    std::map<std::int32_t, ProbedProcess> by_pid;
    probe.read_processes([&](ProbedProcess& p) {
        if (order) order->push_back(p.pid);
        by_pid[p.pid] = p;
    });
    return by_pid;
}

TEST(DarwinProbe, MemoryFiguresFromCallsAndTools) {
    MacosTools tools;
    DarwinProbe probe(desktop_calls());
    const auto m = probe.read_memory();
    EXPECT_EQ(m.ram_total_bytes, 16 * k_darwin_gib);
    EXPECT_EQ(m.ram_used_bytes, (301762ull + 161084 + 262144 + 2514) * 16384);
    EXPECT_EQ(m.swap_total_bytes, 2 * k_darwin_gib);
    EXPECT_EQ(m.swap_used_bytes, 1536 * k_darwin_mib);
    EXPECT_EQ(m.pressure_free_pct, std::optional<std::uint8_t>(42));
    EXPECT_EQ(m.compressed_bytes, std::optional<std::uint64_t>(4 * k_darwin_gib));
    EXPECT_EQ(m.pageins, std::optional<std::uint64_t>(9876543));
    EXPECT_EQ(m.pressure_level, std::optional<std::uint8_t>(2));
    EXPECT_DOUBLE_EQ(m.load_1m, 3.25);
    EXPECT_EQ(m.ncpu, 8u);
    // The log fixes the order and number of runs: one sysctl run per value, and no launchctl or
    // ps, which only reading the processes needs.
    EXPECT_EQ(tools.runs(),
              "memory_pressure \nvm_stat \nsysctl -n vm.pageins\n"
              "sysctl -n kern.memorystatus_vm_pressure_level\n");
}

TEST(DarwinProbe, ProcessFactsFromCallsAndTools) {
    MacosTools tools;
    DarwinProbe probe(desktop_calls());
    std::vector<int> order;
    const auto procs = read_darwin_processes(probe, &order);
    // The list's own order is kept rather than sorted by pid: 1020 comes before 901.
    EXPECT_EQ(order, (std::vector<int>{1, 412, 733, 845, 846, 847, 1020, 901, 950}));
    // One run of each tool serves the whole list; a run per process would show up here as more
    // lines.
    EXPECT_EQ(tools.runs(), "launchctl list\nps -Ao pid=,time=\n");

    struct Row {
        std::int32_t pid;
        std::string name;
        std::string exe;
        std::size_t argc;
        std::uint64_t memory_bytes;
        std::uint64_t run_secs;
        std::uint64_t cpu_secs;
        bool in_launchd;
        bool adopted;
    };
    // Process 845 takes the name of 733, its responsible process, but keeps its own exe. 847
    // points at 9999, which is not listed, so it keeps its own name, widened from the 16 bytes of
    // "QuickLookThumbna" to the full file name. The rows with adopted set are those whose parent
    // is pid 1. launchd and node have no footprint and show their resident size. The 93784 CPU
    // seconds of node are 1 day, 2 h, 3 min and 4 s, so days must be counted too.
    const Row rows[] = {
        {1, "launchd", "", 0, 12 * k_darwin_mib, 86400, 761, false, false},
        {412, "Finder", "Finder", 1, 180 * k_darwin_mib, 3600, 18, true, true},
        {733, "Safari", "Safari", 1, 900 * k_darwin_mib, 7200, 4510, true, true},
        {845, "Safari", "com.apple.WebKit.WebContent", 1, 1200 * k_darwin_mib, 600, 123, false,
         true},
        {846, "com.apple.WebKit.Networking", "com.apple.WebKit.Networking", 1, 60 * k_darwin_mib,
         600, 0, false, true},
        {847, "QuickLookThumbnailing", "QuickLookThumbnailing", 1, 30 * k_darwin_mib, 60, 0, false,
         true},
        {1020, "Google Chrome Helper (Renderer)", "Google Chrome Helper (Renderer)", 3,
         300 * k_darwin_mib, 30, 0, false, false},
        {901, "node", "node", 2, 300 * k_darwin_mib, 100, 93784, false, false},
        {950, "mdworker_shared", "", 0, 0, 0, 0, false, true},  // ps time 10:75:00 rejected
    };
    for (const auto& r : rows) {
        // Checked first because at() throws for a missing pid, which would end the test before the
        // remaining rows.
        ASSERT_TRUE(procs.contains(r.pid)) << r.pid;
        const auto& p = procs.at(r.pid);
        EXPECT_EQ(p.name, r.name) << r.pid;
        EXPECT_EQ(p.exe, r.exe) << r.pid;
        EXPECT_EQ(p.argv.size(), r.argc) << r.pid;
        EXPECT_EQ(p.memory_bytes, r.memory_bytes) << r.pid;
        EXPECT_EQ(p.run_secs, r.run_secs) << r.pid;
        EXPECT_EQ(p.cpu_secs, r.cpu_secs) << r.pid;
        EXPECT_EQ(p.in_launchd, r.in_launchd) << r.pid;
        EXPECT_EQ(p.adopted, r.adopted) << r.pid;
    }
    // The space belongs to the argument: only NULs separate arguments, so this process has 3 and
    // not 4.
    EXPECT_EQ(procs.at(1020).argv[2], "--user-data-dir=/tmp/agent profile");
    // The parent's pid is passed on even though no process 555 is listed.
    EXPECT_EQ(procs.at(901).ppid, 555);
}

TEST(DarwinProbe, ToolFailuresLeaveTheirFiguresAbsent) {
    const std::string fixtures = k_macos_fixtures;
    // Each row breaks one tool, or all of them in the last, and lists every figure the tools feed,
    // so it also shows that one tool's failure leaves the others' figures alone.
    struct Row {
        const char* what;
        std::map<std::string, std::string> overrides;
        std::optional<std::uint8_t> free_pct;
        std::optional<std::uint64_t> compressed_bytes;
        std::optional<std::uint64_t> pageins;
        std::optional<std::uint8_t> level;
        bool finder_in_launchd;
        std::uint64_t safari_cpu_secs;
    };
    // Exit status counts for memory_pressure, sysctl and ps, whose output is dropped on failure,
    // but not for vm_stat and launchctl. In the row with 256, the number is valid for pageins but
    // does not fit the 8-bit level, which must then be absent; a plain cast would give 0. CPU time
    // is not optional, so a failed ps shows as 0.
    const Row rows[] = {
        {"all tools answer", {}, 42, 4 * k_darwin_gib, 9876543, 2, true, 4510},
        {"memory_pressure fails after printing",
         {{"memory_pressure", "/bin/cat '" + fixtures + "memory_pressure.txt'; exit 1\n"}},
         std::nullopt,
         4 * k_darwin_gib,
         9876543,
         2,
         true,
         4510},
        {"vm_stat's output counts whatever its status",
         {{"vm_stat", "/bin/cat '" + fixtures + "vm_stat.txt'; exit 1\n"}},
         42,
         4 * k_darwin_gib,
         9876543,
         2,
         true,
         4510},
        {"vm_stat killed before its compressor line",
         {{"vm_stat", "/usr/bin/head -n 3 '" + fixtures + "vm_stat.txt'; kill -9 $$\n"}},
         42,
         std::nullopt,
         9876543,
         2,
         true,
         4510},
        {"sysctl fails",
         {{"sysctl", "echo 4; exit 1\n"}},
         42,
         4 * k_darwin_gib,
         std::nullopt,
         std::nullopt,
         true,
         4510},
        {"sysctl prints what is no number",
         {{"sysctl", "echo 'vm.pageins: 12'\n"}},
         42,
         4 * k_darwin_gib,
         std::nullopt,
         std::nullopt,
         true,
         4510},
        {"a pressure level above 255",
         {{"sysctl", "echo 256\n"}},
         42,
         4 * k_darwin_gib,
         256,
         std::nullopt,
         true,
         4510},
        {"launchctl's output counts whatever its status",
         {{"launchctl", "/bin/cat '" + fixtures + "launchctl_list.txt'; exit 5\n"}},
         42,
         4 * k_darwin_gib,
         9876543,
         2,
         true,
         4510},
        {"ps fails after printing",
         {{"ps", "/bin/cat '" + fixtures + "ps_times.txt'; exit 1\n"}},
         42,
         4 * k_darwin_gib,
         9876543,
         2,
         true,
         0},
        {"no tools at all",
         {{"memory_pressure", ""}, {"vm_stat", ""}, {"sysctl", ""}, {"launchctl", ""}, {"ps", ""}},
         std::nullopt,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         false,
         0},
    };
    for (const auto& r : rows) {
        MacosTools tools(r.overrides);
        DarwinProbe probe(desktop_calls());
        const auto m = probe.read_memory();
        EXPECT_EQ(m.pressure_free_pct, r.free_pct) << r.what;
        EXPECT_EQ(m.compressed_bytes, r.compressed_bytes) << r.what;
        EXPECT_EQ(m.pageins, r.pageins) << r.what;
        EXPECT_EQ(m.pressure_level, r.level) << r.what;
        EXPECT_EQ(m.ram_total_bytes, 16 * k_darwin_gib) << r.what;  // the OS calls still answer
        const auto procs = read_darwin_processes(probe, nullptr);
        EXPECT_EQ(procs.at(412).in_launchd, r.finder_in_launchd) << r.what;
        EXPECT_EQ(procs.at(733).cpu_secs, r.safari_cpu_secs) << r.what;
        // This name comes from the OS calls alone, so it must hold even in the row without tools.
        EXPECT_EQ(procs.at(845).name, "Safari") << r.what;
    }
}

// The probe's facts as the engine's snapshot reads them.
TEST(DarwinProbe, SnapshotFigures) {
    MacosTools tools;
    // Keeps a setting in the surrounding environment from changing what the snapshot reads.
    ScopedEnv no_tabs("TARNWICK_READ_TABS", std::nullopt);
    DarwinProbe probe(desktop_calls());
    const auto taken = take_snapshot(probe);
    ASSERT_TRUE(taken.ok());
    const Snapshot& s = taken.value();
    EXPECT_EQ(s.ram_total_mb, 16384u);
    // 64 pages of 16 KiB make 1 MiB, so 727504 / 64 = 11367.25, of which the whole MiB remain.
    EXPECT_EQ(s.ram_used_mb, 11367u);  // 727504 pages of 16 KiB
    EXPECT_EQ(s.swap_total_mb, 2048u);
    EXPECT_EQ(s.swap_used_mb, 1536u);
    EXPECT_DOUBLE_EQ(s.swap_pct, 75.0);
    EXPECT_EQ(s.compressed_mb, std::optional<std::uint64_t>(4096));
    EXPECT_EQ(s.pressure_free_pct, std::optional<std::uint8_t>(42));
    EXPECT_EQ(s.pressure_level, std::optional<std::uint8_t>(2));
    EXPECT_EQ(s.pageins, std::optional<std::uint64_t>(9876543));
    // All nine listed processes are kept, even 950, for which no memory size could be read.
    ASSERT_EQ(s.processes.size(), 9u);
    // Heaviest first: the Safari web content (named after Safari), then Safari itself.
    EXPECT_EQ(s.processes[0].pid, 845);
    EXPECT_EQ(s.processes[0].name, "Safari");
    // The footprint, not the resident size, which is 800 MiB for this process.
    EXPECT_EQ(s.processes[0].mb, 1200u);
    EXPECT_EQ(s.processes[1].pid, 733);
    EXPECT_EQ(s.processes[1].cpu_secs, 4510u);
    EXPECT_TRUE(s.processes[1].in_launchd);
}

}  // namespace
}  // namespace tarnwick
