// The background page's scan on a synthetic machine: 300 service units (100 of the user's own,
// 200 system units) and 2000 processes, 600 of them in the units' control groups. The service
// manager answers in-process but as systemctl does (the properties asked for, in the order asked,
// for each unit asked, blocks parted by a blank line), so the scan takes its real path: the unit
// files, one show per manager, one pass over the process table's cgroup files, the rows of the
// units' processes from their stat files, and the join. Beside it, the floor: one bare pass
// reading every process's cgroup file, and a scan whose unit files all changed since the last.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <plist/plist.h>

#include "jobs/cgroup_members.h"
#include "jobs/job_plist.h"
#include "jobs/systemd_job_source.h"
#include "platform/fake/fake_command_runner.h"
#include "platform/linux/process_table_linux.h"
#include "testing/stat_text.h"

namespace tarnwick {
namespace {

constexpr int kUserUnits = 100;
constexpr int kSystemUnits = 200;
constexpr int kProcesses = 2000;

// The rows of the units' processes as the application reads them: from each process's stat file
// under the machine's process folder.
class ProcRows : public JobProcesses {
public:
    explicit ProcRows(std::string procRoot) : table_(std::move(procRoot)) {}
    ParentMap parents() override { return {}; }
    StateMap states() override { return {}; }
    std::vector<ProcessRow> rows(const std::vector<Pid>& pids) override {
        return table_.rows(pids);
    }
    std::vector<Pid> removeTree(Pid, const PidSet&) override { return {}; }

private:
    LinuxProcessTable table_;
};

// systemctl's "show" as it answers: for each unit named, in the order named, the properties of
// --property= in the order asked ("Key=Value" lines), a blank line between units. Everything else
// (dpkg-query) is served by the recorded runner behind it.
class ShowingSystemctl : public CommandRunner {
public:
    using Units = std::map<std::string, std::map<std::string, std::string>>;
    ShowingSystemctl(std::string systemctl, Units user, Units system,
                     std::shared_ptr<FakeCommandRunner> others)
        : systemctl_(std::move(systemctl)),
          user_(std::move(user)),
          system_(std::move(system)),
          others_(std::move(others)) {}

    CommandResult run(const std::string& path, const std::vector<std::string>& arguments) override {
        if (path != systemctl_) return others_->run(path, arguments);
        const Units* units = &system_;
        std::vector<std::string_view> properties;
        std::vector<const std::string*> names;
        bool show = false;
        for (const std::string& argument : arguments) {
            if (argument == "--user") {
                units = &user_;
            } else if (argument == "show") {
                show = true;
            } else if (argument.starts_with("--property=")) {
                std::string_view list = std::string_view(argument).substr(11);
                while (!list.empty()) {
                    const size_t comma = list.find(',');
                    properties.push_back(list.substr(0, comma));
                    list = comma == std::string_view::npos ? "" : list.substr(comma + 1);
                }
            } else {
                names.push_back(&argument);
            }
        }
        if (!show) return CommandResult{true, 1, "", "Unknown command verb.\n"};
        CommandResult result{true, 0, "", ""};
        for (const std::string* name : names) {
            if (!result.output.empty()) result.output += '\n';
            const auto unit = units->find(*name);
            for (std::string_view property : properties) {
                std::string value;
                if (unit != units->end()) {
                    if (auto it = unit->second.find(std::string(property));
                        it != unit->second.end())
                        value = it->second;
                } else if (property == "Id") {
                    value = *name;
                } else if (property == "LoadState") {
                    value = "not-found";
                }
                result.output.append(property).append("=").append(value).append("\n");
            }
        }
        return result;
    }

private:
    std::string systemctl_;
    Units user_, system_;
    std::shared_ptr<FakeCommandRunner> others_;
};

// A unit file of the usual shape: the packager's comment header, documentation links, a few
// dependencies and the service's settings (about 900 bytes, like the units a distribution ships).
std::string unitFileText(const std::string& name, int i) {
    return "#  SPDX-License-Identifier: LGPL-2.1-or-later\n#\n"
           "#  This file is part of a package. It is free software; you can redistribute it\n"
           "#  and/or modify it under the terms of its licence.\n\n"
           "[Unit]\nDescription=Unit " +
           name +
           "\nDocumentation=man:daemon(8) https://example.org/daemon/\n"
           "After=network-online.target local-fs.target\nWants=network-online.target\n"
           "ConditionPathExists=!/etc/daemon/disabled\n\n"
           "[Service]\nType=notify\nExecStartPre=/usr/bin/daemon-check --quiet\n"
           "ExecStart=/usr/bin/daemon-" +
           std::to_string(i) +
           " --foreground --config /etc/daemon.conf\nExecReload=/bin/kill -HUP $MAINPID\n"
           "Restart=on-failure\nRestartSec=5\nStandardOutput=journal\n"
           "ProtectSystem=strict\nProtectHome=yes\nPrivateTmp=yes\nNoNewPrivileges=yes\n"
           "CapabilityBoundingSet=CAP_NET_BIND_SERVICE\nLimitNOFILE=65536\n\n"
           "[Install]\nWantedBy=multi-user.target\nAlias=daemon-alias-" +
           std::to_string(i) + ".service\n";
}

struct Machine {
    std::filesystem::path root;
    std::shared_ptr<FakeCommandRunner> runner = std::make_shared<FakeCommandRunner>();
    std::shared_ptr<CommandRunner> commands;
    std::vector<SystemdJobSource::Directory> directories;
    std::vector<std::filesystem::path> unitFiles;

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
        ShowingSystemctl::Units userUnits, systemUnits;
        std::vector<std::string> systemPaths;
        int pid = 1000;
        write(root / "proc" / "uptime", "350000.25 690000.50\n");
        for (bool user : {true, false}) {
            const int count = user ? kUserUnits : kSystemUnits;
            for (int i = 0; i < count; ++i) {
                const std::string name = unitName(user, i);
                const auto file = root / (user ? "user" : "system") / name;
                write(file, unitFileText(name, i));
                unitFiles.push_back(file);
                if (i % 10 == 0) {
                    write(root / (user ? "user" : "system") /
                              (name.substr(0, name.size() - 8) + ".timer"),
                          "[Timer]\nOnUnitActiveSec=15min\n");
                }
                const bool running = i % 2 == 0;
                (user ? userUnits : systemUnits)[name] = {
                    {"Id", name},
                    {"LoadState", "loaded"},
                    {"ActiveState", running ? "active" : "inactive"},
                    {"SubState", running ? "running" : "dead"},
                    {"MainPID", std::to_string(running ? pid : 0)},
                    {"NRestarts", "1"},
                    {"ExecMainCode", "1"},
                    {"ExecMainStatus", "0"},
                    {"Result", "success"},
                    {"UnitFileState", "enabled"},
                    {"ControlGroup", running ? cgroupOf(user, name) : ""}};
                if (!user) systemPaths.push_back(file.string());
                if (running) {
                    // Four processes per running unit: 600 of the 2000.
                    for (int k = 0; k < 4; ++k, ++pid) {
                        write(root / "proc" / std::to_string(pid) / "cgroup",
                              "0::" + cgroupOf(user, name) + "\n");
                        write(root / "proc" / std::to_string(pid) / "stat",
                              testing::statText({.pid = pid,
                                                 .comm = "daemon",
                                                 .utimeTicks = 4000,
                                                 .stimeTicks = 1000,
                                                 .startTicks = 1000,
                                                 .rssPages = 3000}));
                    }
                }
            }
        }
        for (; pid < 1000 + kProcesses; ++pid) {
            write(root / "proc" / std::to_string(pid) / "cgroup",
                  "0::/user.slice/user-1000.slice/session-2.scope\n");
            write(root / "proc" / std::to_string(pid) / "stat",
                  testing::statText({.pid = pid, .comm = "shell", .rssPages = 1000}));
        }
        for (const char* tool : {"systemctl", "dpkg-query"}) {
            write(root / "bin" / tool, "#!/bin/sh\n");
            std::filesystem::permissions(root / "bin" / tool, std::filesystem::perms::owner_all);
        }
        std::string owners;
        for (const auto& path : systemPaths) owners += "some-package: " + path + "\n";
        runner->serveAny((root / "bin" / "dpkg-query").string(), {true, 0, owners, ""});
        commands = std::make_shared<ShowingSystemctl>((root / "bin" / "systemctl").string(),
                                                      std::move(userUnits), std::move(systemUnits),
                                                      runner);
    }
    ~Machine() { std::filesystem::remove_all(root); }

    SystemdJobSource source() const {
        SystemdJobSource::Setup setup;
        setup.machine = JobSourceSetup{
            commands, std::make_shared<ProcRows>((root / "proc").string()), "/home/u", 1000};
        setup.toolFolders = (root / "bin").string();
        setup.toolOwner = ::getuid();
        setup.procRoot = (root / "proc").string();
        setup.directories = directories;
        return SystemdJobSource(std::move(setup));
    }
};

// Whether the scan took the real path: every unit listed, every running one with its four
// processes found in its control group and its rows read.
std::optional<std::string> offPath(const JobScan& scan) {
    if (scan.jobs.size() != kUserUnits + kSystemUnits) return "wrong job count";
    int withProcesses = 0;
    for (const BackgroundJob& job : scan.jobs) {
        if (job.tree.size() == 4 && job.footprintMB > 0) ++withProcesses;
    }
    if (withProcesses != (kUserUnits + kSystemUnits) / 2) return "control groups not read";
    return std::nullopt;
}

const Machine& machine() {
    static Machine m;
    return m;
}

void BM_ScanOf300UnitsAnd2000Processes(benchmark::State& state) {
    auto source = machine().source();
    source.scan();  // the package owners are cached after the first scan, as in the application
    for (auto _ : state) {
        JobScan scan = source.scan();
        if (auto off = offPath(scan)) state.SkipWithError(off->c_str());
        benchmark::DoNotOptimize(scan);
    }
}
BENCHMARK(BM_ScanOf300UnitsAnd2000Processes)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

// The same scan after every unit file changed (a package upgrade): each is read and parsed again.
void BM_ScanAfterEveryUnitFileChanged(benchmark::State& state) {
    auto source = machine().source();
    source.scan();
    for (auto _ : state) {
        state.PauseTiming();
        for (const auto& file : machine().unitFiles) {
            std::filesystem::last_write_time(
                file, std::filesystem::last_write_time(file) + std::chrono::seconds(1));
        }
        state.ResumeTiming();
        JobScan scan = source.scan();
        if (auto off = offPath(scan)) state.SkipWithError(off->c_str());
        benchmark::DoNotOptimize(scan);
    }
}
BENCHMARK(BM_ScanAfterEveryUnitFileChanged)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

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
