// The background page's scan on a synthetic machine: 300 service units (100 of the user's own,
// 200 system units) and 2000 processes, 600 of them in the units' control groups. The service
// manager and dpkg-query answer in-process, so what is measured is the scan's own work: reading
// the unit files, parsing the show output, one pass over the process table and the join. Beside
// it, the floor: one bare pass reading every process's cgroup file. The scan must stay under
// 150 ms of CPU (2 % of a core at one scan every 8 seconds).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <plist/plist.h>

#include "jobs/cgroup_members.h"
#include "jobs/job_plist.h"
#include "jobs/systemd_job_source.h"
#include "platform/fake/fake_command_runner.h"
#include "testing/stat_text.h"

namespace tarnwick {
namespace {

constexpr int kUserUnits = 100;
constexpr int kSystemUnits = 200;
constexpr int kProcesses = 2000;

class ServedRows : public JobProcesses {
public:
    ParentMap parents() override { return {}; }
    StateMap states() override { return {}; }
    std::vector<ProcessRow> rows(const std::vector<Pid>& pids) override {
        std::vector<ProcessRow> out;
        out.reserve(pids.size());
        for (Pid pid : pids) out.push_back(ProcessRow{pid, 1, 12.5, 0.3, "01:00", "p", "p"});
        return out;
    }
    std::vector<Pid> removeTree(Pid, const PidSet&) override { return {}; }
};

struct Machine {
    std::filesystem::path root;
    std::shared_ptr<FakeCommandRunner> runner = std::make_shared<FakeCommandRunner>();
    std::vector<SystemdJobSource::Directory> directories;

    static void write(const std::filesystem::path& file, const std::string& text) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }

    static std::string unitName(bool user, int i) {
        return (user ? "user-agent-" : "system-daemon-") + std::to_string(i) + ".service";
    }
    static std::string cgroupOf(bool user, const std::string& name) {
        return user ? "/user.slice/user-1000.slice/user@1000.service/app.slice/" + name
                    : "/system.slice/" + name;
    }

    Machine() {
        root = std::filesystem::temp_directory_path() /
               ("pellmark-jobs-bench-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        directories = {{JobScope::user, (root / "user").string()},
                       {JobScope::system, (root / "system").string()}};
        std::string userShow, systemShow;
        std::vector<std::string> userNames, systemNames, systemPaths;
        int pid = 1000;
        for (bool user : {true, false}) {
            const int count = user ? kUserUnits : kSystemUnits;
            for (int i = 0; i < count; ++i) {
                const std::string name = unitName(user, i);
                const auto file = root / (user ? "user" : "system") / name;
                write(file, "[Unit]\nDescription=Unit " + name +
                                "\n[Service]\nType=simple\nExecStart=/usr/bin/daemon-" +
                                std::to_string(i) +
                                " --foreground --config /etc/d.conf\n"
                                "Restart=on-failure\nStandardOutput=journal\n"
                                "[Install]\nWantedBy=multi-user.target\n");
                if (i % 10 == 0) {
                    write(root / (user ? "user" : "system") /
                              (name.substr(0, name.size() - 8) + ".timer"),
                          "[Timer]\nOnUnitActiveSec=15min\n");
                }
                const bool running = i % 2 == 0;
                (user ? userShow : systemShow) +=
                    "Id=" + name +
                    "\nLoadState=loaded\nActiveState=" + (running ? "active" : "inactive") +
                    "\nSubState=" + (running ? "running" : "dead") +
                    "\nMainPID=" + std::to_string(running ? pid : 0) +
                    "\nNRestarts=1\nExecMainCode=1\nExecMainStatus=0\nResult=success\n"
                    "UnitFileState=enabled\nControlGroup=" +
                    (running ? cgroupOf(user, name) : "") + "\n\n";
                (user ? userNames : systemNames).push_back(name);
                if (!user) systemPaths.push_back(file.string());
                if (running) {
                    // Four processes per running unit: 600 of the 2000.
                    for (int k = 0; k < 4; ++k, ++pid) {
                        write(root / "proc" / std::to_string(pid) / "cgroup",
                              "1:name=systemd:" + cgroupOf(user, name) +
                                  "\n0::" + cgroupOf(user, name) + "\n");
                        write(root / "proc" / std::to_string(pid) / "stat",
                              testing::statText({.pid = pid, .comm = "daemon"}));
                    }
                }
            }
        }
        for (; pid < 1000 + kProcesses; ++pid) {
            write(root / "proc" / std::to_string(pid) / "cgroup",
                  "1:name=systemd:/user.slice/session-2.scope\n0::/user.slice/session-2.scope\n");
            write(root / "proc" / std::to_string(pid) / "stat",
                  testing::statText({.pid = pid, .comm = "shell"}));
        }
        for (const char* tool : {"systemctl", "dpkg-query"}) {
            write(root / "bin" / tool, "#!/bin/sh\n");
            std::filesystem::permissions(root / "bin" / tool, std::filesystem::perms::owner_all);
        }
        const std::string systemctl = (root / "bin" / "systemctl").string();
        const std::string flags = "--property=" + std::string(kUnitShowProperties);
        std::vector<std::string> userCall{systemctl, "--user", "show", flags};
        userCall.insert(userCall.end(), userNames.begin(), userNames.end());
        runner->serve(userCall, {true, 0, userShow, ""});
        std::vector<std::string> systemCall{systemctl, "show", flags};
        systemCall.insert(systemCall.end(), systemNames.begin(), systemNames.end());
        runner->serve(systemCall, {true, 0, systemShow, ""});
        std::string owners;
        for (const auto& path : systemPaths) owners += "some-package: " + path + "\n";
        runner->serveAny((root / "bin" / "dpkg-query").string(), {true, 0, owners, ""});
    }
    ~Machine() { std::filesystem::remove_all(root); }

    SystemdJobSource source() const {
        SystemdJobSource::Setup setup;
        setup.machine = JobSourceSetup{runner, std::make_shared<ServedRows>(), "/home/u", 1000};
        setup.toolFolders = (root / "bin").string();
        setup.toolOwner = ::getuid();
        setup.procRoot = (root / "proc").string();
        setup.directories = directories;
        return SystemdJobSource(std::move(setup));
    }
};

const Machine& machine() {
    static Machine m;
    return m;
}

void BM_ScanOf300UnitsAnd2000Processes(benchmark::State& state) {
    auto source = machine().source();
    source.scan();  // the package owners are cached after the first scan, as in the application
    for (auto _ : state) {
        JobScan scan = source.scan();
        if (scan.jobs.size() != kUserUnits + kSystemUnits) state.SkipWithError("wrong job count");
        benchmark::DoNotOptimize(scan);
    }
}
BENCHMARK(BM_ScanOf300UnitsAnd2000Processes)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

void BM_BarePassOverTheProcessTable(benchmark::State& state) {
    const std::string proc = (machine().root / "proc").string();
    for (auto _ : state) {
        benchmark::DoNotOptimize(readCgroupMembers(proc, {"/nothing"}));
    }
}
BENCHMARK(BM_BarePassOverTheProcessTable)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// A job property list (binary, 208 KB) with 100 000 "ProgramArguments" items, read by the job
// reader (shape check, parse, walk), beside the floor: libplist's parse alone of the same bytes.
// Fetching the items by index made the reader quadratic (about 25 s here); walking them with the
// iterator keeps it close to the bare parse.
const std::string& manyArgumentsPlist() {
    static const std::string bytes = [] {
        plist_t dict = plist_new_dict();
        plist_dict_set_item(dict, "Label", plist_new_string("com.example.many"));
        plist_t args = plist_new_array();
        for (int i = 0; i < 100000; ++i) {
            plist_array_append_item(args,
                                    plist_new_string(("a" + std::to_string(i % 1000)).c_str()));
        }
        plist_dict_set_item(dict, "ProgramArguments", args);
        char* out = nullptr;
        uint32_t length = 0;
        plist_to_bin(dict, &out, &length);
        std::string text(out, length);
        plist_to_bin_free(out);
        plist_free(dict);
        return text;
    }();
    return bytes;
}

void BM_JobReaderOn100000Arguments(benchmark::State& state) {
    for (auto _ : state) {
        auto job = JobPlist::read(manyArgumentsPlist(), "/p.plist", JobScope::user);
        if (!job || job->arguments.size() != 100000) state.SkipWithError("not read");
        benchmark::DoNotOptimize(job);
    }
}
BENCHMARK(BM_JobReaderOn100000Arguments)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_BareLibplistParseOf100000Arguments(benchmark::State& state) {
    const std::string& bytes = manyArgumentsPlist();
    for (auto _ : state) {
        plist_t root = nullptr;
        plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
        benchmark::DoNotOptimize(root);
        plist_free(root);
    }
}
BENCHMARK(BM_BareLibplistParseOf100000Arguments)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

}  // namespace
}  // namespace tarnwick

BENCHMARK_MAIN();
