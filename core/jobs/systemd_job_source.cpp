/*
 * Lists systemd services for the user and system managers, stops, enables or disables them, and
 * reads their journal. A scan works in stages: unit files become definitions, one "systemctl show"
 * per manager supplies states, dpkg-query supplies owners, control groups supply each job's
 * processes, and one query for the live processes supplies memory and CPU. Actions take a job from
 * such a scan, ask refusal() first, then go through systemctl(), which checks the name again
 * before running anything. The unit file cache and the package owners are kept between scans.
 */
#include "jobs/systemd_job_source.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "common/atomic_file.h"
#include "common/platform_words.h"
#include "common/search_path.h"
#include "jobs/cgroup_members.h"
#include "jobs/unit_file.h"
#include "jobs/unit_file_cache.h"
#include "jobs/unit_name.h"
#include "pellmark/utf8.h"

namespace tarnwick {
namespace {

// These units can start a service of the same stem. They are collected to be attached to that
// service, not listed as jobs themselves.
constexpr std::array<std::string_view, 3> kCompanionSuffixes = {".timer", ".path", ".socket"};

bool isUnitFileName(std::string_view name) {
    if (name.ends_with(".service")) return true;
    for (auto suffix : kCompanionSuffixes) {
        if (name.ends_with(suffix)) return true;
    }
    return false;
}

std::vector<std::string> sortedNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // A missing or unreadable folder sets ec, so the loop is not entered and the list is empty; an
    // error midway ends the walk with the names found so far.
    std::filesystem::directory_iterator it(folder, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (isUnitFileName(name)) names.push_back(std::move(name));
    }
    // Directory order is unspecified; sorting keeps the job order, and which of several hard links
    // is listed, the same from scan to scan.
    std::sort(names.begin(), names.end());
    return names;
}

// The name must end in ".service", as the length is cut without a check: "cups.service" gives
// "cups".
std::string serviceStem(std::string_view serviceName) {
    return std::string(
        serviceName.substr(0, serviceName.size() - std::string_view(".service").size()));
}

}  // namespace

// dpkg-query is looked for once, here, while tool() looks for the other programs at each use.
// Folders given in the setup replace the standard ones entirely.
SystemdJobSource::SystemdJobSource(Setup setup)
    : setup_(std::move(setup)),
      directories_(setup_.directories ? *setup_.directories
                                      : standardDirectories(setup_.machine.home)),
      owners_(*setup_.machine.commands,
              findSystemTool("dpkg-query", setup_.toolFolders, setup_.toolOwner)),
      cache_(std::make_unique<UnitFileCache>()) {}

// Defined here because destroying the unique_ptr needs the complete UnitFileCache type.
SystemdJobSource::~SystemdJobSource() = default;

std::uint64_t SystemdJobSource::unitFileParses() const { return cache_->parses(); }

std::vector<SystemdJobSource::Directory> SystemdJobSource::standardDirectories(
    const std::string& home) {
    // Order matters within each manager: a unit in an earlier folder hides one of the same name in
    // a later folder, so the user's own files come before /etc, and /etc before /usr/lib.
    return {{JobScope::user, home + "/.config/systemd/user"},
            {JobScope::allUsers, "/etc/systemd/user"},
            {JobScope::allUsers, "/usr/lib/systemd/user"},
            {JobScope::system, "/etc/systemd/system"},
            {JobScope::system, "/usr/lib/systemd/system"},
            {JobScope::system, "/lib/systemd/system"}};
}

std::string SystemdJobSource::operatingSystemText() {
    return "Part of the operating system, managed by " +
           std::string(platformWords().serviceManager);
}

std::string SystemdJobSource::refusedText() {
    return std::string(platformWords(Platform::Linux).system) + " refused administrator rights";
}

SystemdJobSource::Manager SystemdJobSource::managerOf(JobScope scope) {
    // Units for all users are installed system-wide but run by each user's own manager, so they
    // need "--user" and no administrator rights.
    return scope == JobScope::system ? Manager::system : Manager::user;
}

std::optional<std::string> SystemdJobSource::tool(std::string_view name) const {
    return findSystemTool(name, setup_.toolFolders, setup_.toolOwner);
}

// Works in two passes. The first indexes the names in all folders; the second resolves links and
// companions against that index. Merging them would miss an alias target or a timer that sits in a
// later folder.
std::vector<JobDefinition> SystemdJobSource::unitFiles() const {
    struct Found {
        JobScope scope;
        std::string path;
    };
    // name → the first file of that name for each manager: earlier folders hide later ones.
    std::map<Manager, std::map<std::string, Found>> index;
    std::vector<std::pair<std::string, Found>> services;  // in folder order, names ascending
    for (const auto& [scope, folder] : directories_) {
        auto& names = index[managerOf(scope)];
        for (const std::string& name : sortedNames(folder)) {
            if (names.count(name) > 0) continue;
            Found found{scope, folder + "/" + name};
            names.emplace(name, found);
            // Templates and companions stay in the index for lookups, but only services that are
            // not templates become candidates for the list.
            if (name.ends_with(".service") && !isTemplateName(name)) {
                services.emplace_back(name, std::move(found));
            }
        }
    }

    std::vector<JobDefinition> out;
    // An alias link, or a hard link, lists its unit once.
    std::map<Manager, std::set<std::pair<dev_t, ino_t>>> seenFiles;
    cache_->beginScan();
    for (const auto& [linkName, found] : services) {
        const Manager manager = managerOf(found.scope);
        const auto& names = index[manager];
        // An alias is a link to another unit's file ("dbus-org.freedesktop.timesync1.service" to
        // "systemd-timesyncd.service"): the unit is listed once, under its own name and file, so
        // that its origin (the package that ships it) is judged on the real file. Only a link is
        // resolved; most unit files are none.
        std::string name = linkName;
        std::string path = found.path;
        std::error_code ec;
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(found.path, ec))) {
            const auto real = std::filesystem::canonical(found.path, ec);
            // A link to a file of the same name is just a unit kept elsewhere and needs no
            // renaming. A link to /dev/null fails the ".service" test, keeps its own path and is
            // dropped by the read below.
            if (!ec && real.filename().string() != linkName &&
                real.filename().string().ends_with(".service")) {
                name = real.filename().string();
                const auto own = names.find(name);
                // The indexed file wins over the link's target. If a.service links to
                // /usr/lib/systemd/system/b.service but /etc/systemd/system/b.service exists, the
                // unit is listed with the /etc file, since that one hides the other.
                path = own != names.end() ? own->second.path : real.string();
            }
        }
        const std::string base = serviceStem(name);
        // Looks up the same stem under the same manager: "backup.service" finds "backup.timer". An
        // empty string means there is none.
        const auto companion = [&](std::string_view suffix) {
            const auto it = names.find(base + std::string(suffix));
            return it != names.end() ? it->second.path : std::string();
        };
        // Only a regular file is read (links followed): a unit masked by a link to /dev/null, or
        // a named pipe in a unit's place, is skipped without waiting. The file is read and parsed
        // again only when it (or a companion) changed since the last scan.
        const auto read = cache_->read({name, path, found.scope, companion(".timer"),
                                        companion(".path"), companion(".socket")});
        if (!read) continue;
        // Device and inode together identify a file whatever its name. The set is kept per
        // manager, because one file may serve as a unit of both.
        if (!seenFiles[manager].emplace(read->stamp.device, read->stamp.inode).second) continue;
        if (read->job) out.push_back(*read->job);
    }
    return out;
}

// Asks about all names in one command. nullopt means the manager could not be asked, which scan()
// turns into a note; a map that lacks a name only means there was no answer for that unit.
std::optional<std::map<std::string, UnitState>> SystemdJobSource::show(
    Manager manager, const std::vector<std::string>& names) {
    auto systemctlPath = tool("systemctl");
    if (!systemctlPath) return std::nullopt;
    std::vector<std::string> arguments;
    if (manager == Manager::user) arguments.emplace_back("--user");
    arguments.emplace_back("show");
    arguments.push_back("--property=" + std::string(kUnitShowProperties));
    arguments.insert(arguments.end(), names.begin(), names.end());
    const CommandResult result = setup_.machine.commands->run(*systemctlPath, arguments);
    if (!result.started) return std::nullopt;
    const auto blocks = UnitState::blocks(result.output);
    // Without a manager to talk to, systemctl prints nothing and fails ("System has not been
    // booted with systemd", "Failed to connect to bus").
    if (blocks.empty() && result.exitStatus != 0) return std::nullopt;

    std::map<std::string, UnitState> states;
    if (blocks.size() == names.size()) {
        // The blocks come in the order of the names; an alias answers with its unit's Id.
        for (size_t i = 0; i < names.size(); ++i) {
            states[names[i]] = UnitState::fromProperties(blocks[i]);
        }
    } else {
        // With differing counts a block's position proves nothing, so each is filed under its own
        // Id and those without one are dropped.
        for (const auto& block : blocks) {
            UnitState state = UnitState::fromProperties(block);
            if (!state.id.empty()) states[state.id] = std::move(state);
        }
    }
    return states;
}

// Needs owners_.lookUp() to have run for this path: before that, owner() returns nothing and a
// packaged unit would pass for an unpackaged one. Units in the user's own folder are not looked up
// at all.
JobOrigin SystemdJobSource::originOf(const JobDefinition& definition) const {
    if (definition.scope == JobScope::user) return JobOrigin::yours();
    if (auto owner = owners_.owner(definition.definitionPath)) {
        return owner->operatingSystem ? JobOrigin::operatingSystem(owner->package)
                                      : JobOrigin::package(owner->package);
    }
    return JobOrigin::unpackaged(definition.program);
}

JobScan SystemdJobSource::scan() {
    JobScan out;
    std::vector<JobDefinition> definitions = unitFiles();

    std::map<Manager, std::vector<std::string>> names;
    std::vector<std::string> packagedPaths;
    for (const JobDefinition& definition : definitions) {
        // A unit with an invalid name is still listed, but the name is not put on a command line,
        // so the job gets no state.
        if (isValidServiceName(definition.label))
            names[managerOf(definition.scope)].push_back(definition.label);
        if (definition.scope != JobScope::user) packagedPaths.push_back(definition.definitionPath);
    }
    std::map<Manager, std::map<std::string, UnitState>> states;
    bool userUnreachable = false;
    bool systemUnreachable = false;
    // Only managers with at least one name are asked, so one without units is not reported as
    // unreachable.
    for (const auto& [manager, list] : names) {
        if (auto answer = show(manager, list)) {
            states[manager] = std::move(*answer);
        } else {
            (manager == Manager::user ? userUnreachable : systemUnreachable) = true;
        }
    }
    if (userUnreachable && systemUnreachable) {
        out.note = "systemd cannot be reached: the unit files are listed as not loaded";
    } else if (userUnreachable) {
        out.note =
            "Your systemd user manager cannot be reached (no user session): your units and the "
            "all-user units are listed as not loaded";
    } else if (systemUnreachable) {
        out.note =
            "The systemd system manager cannot be reached: system units are listed as not "
            "loaded";
    }

    owners_.lookUp(packagedPaths);

    std::set<std::string> wanted;
    for (const auto& [manager, byName] : states) {
        for (const auto& [name, state] : byName) {
            // Collecting the groups first lets one call find the members of all of them, instead
            // of one search for each job.
            if (state.loaded && !state.controlGroup.empty()) wanted.insert(state.controlGroup);
        }
    }
    const auto members = readCgroupMembers(setup_.procRoot, wanted);

    std::vector<BackgroundJob> jobs;
    jobs.reserve(definitions.size());
    std::vector<Pid> livePids;
    for (JobDefinition& definition : definitions) {
        BackgroundJob job;
        const Manager manager = managerOf(definition.scope);
        if (auto byName = states.find(manager); byName != states.end()) {
            if (auto it = byName->second.find(definition.label); it != byName->second.end()) {
                const UnitState& unit = it->second;
                job.loaded = unit.loaded;
                job.disabled = unit.disabled;
                job.state = unit.state;
                // Clearing the pid makes mainPid 0 below, so a unit that is not loaded ends up
                // with an empty process tree.
                if (!unit.loaded) job.state.pid.reset();
                const Pid mainPid = job.state.pid.value_or(0);
                std::optional<char> mainState;
                // 0 stands for no main process and 1 is the init process, which must not count as
                // part of a job. The main process is added first, so it leads the tree.
                if (mainPid > 1) job.tree.push_back(mainPid);
                if (auto group = members.find(unit.controlGroup);
                    unit.loaded && !unit.controlGroup.empty() && group != members.end()) {
                    for (const CgroupProcess& p : group->second) {
                        // The main process is already in the tree, so only its state is noted
                        // here; adding it again would count its memory twice.
                        if (p.pid == mainPid) {
                            mainState = p.state;
                            continue;
                        }
                        if (p.pid <= 1) continue;
                        job.tree.push_back(p.pid);
                        if (p.state == 'Z') job.zombies.push_back(p.pid);
                    }
                }
                if (mainPid > 1) {
                    // The main process may be absent from the group's member list, in which case
                    // its state is read directly.
                    if (!mainState) mainState = readProcessState(setup_.procRoot, mainPid);
                    if (mainState == 'Z') job.zombies.insert(job.zombies.begin(), mainPid);
                }
                // Zombies stay in the tree but are not measured. The pids of all jobs are gathered
                // so that a single query can cover them.
                for (Pid pid : job.tree) {
                    if (std::find(job.zombies.begin(), job.zombies.end(), pid) ==
                        job.zombies.end()) {
                        livePids.push_back(pid);
                    }
                }
            }
        }
        // The origin has to be worked out before the next line moves the definition away.
        job.origin = originOf(definition);
        job.definition = std::move(definition);
        jobs.push_back(std::move(job));
    }

    if (!livePids.empty()) {
        std::map<Pid, ProcessRow> rows;
        for (ProcessRow& row : setup_.machine.processes->rows(livePids)) {
            rows[row.pid] = std::move(row);
        }
        for (BackgroundJob& job : jobs) {
            for (Pid pid : job.tree) {
                if (std::find(job.zombies.begin(), job.zombies.end(), pid) != job.zombies.end()) {
                    continue;
                }
                // A process that ended since the tree was built has no row and adds nothing. Rows
                // of 40 MB and 25 MB add 65 MB to the job.
                if (auto row = rows.find(pid); row != rows.end()) {
                    job.footprintMB += row->second.rssMB;
                    job.cpu += row->second.cpu;
                }
            }
        }
    }
    sortBackgroundJobs(jobs);
    out.jobs = std::move(jobs);
    return out;
}

// Both stop() and setDisabled() ask this before acting; nullopt means the action may go ahead.
std::optional<std::string> SystemdJobSource::refusal(const BackgroundJob& job) const {
    if (job.origin.kind == JobOrigin::Kind::operatingSystem) return operatingSystemText();
    if (!isValidServiceName(job.definition.label)) return std::string(kUnsafeNameText);
    return std::nullopt;
}

std::string SystemdJobSource::failedText(const std::string& failed, const CommandResult& result) {
    // systemctl says why on standard error ("Failed to stop x.service: Unit x.service not
    // loaded."): its first line, printable and of bounded length, follows "failed".
    std::string_view said = result.errorOutput;
    // Blank lines are passed over until one has text. If none has, the bare "failed" message is
    // returned.
    while (!said.empty()) {
        const auto end = said.find('\n');
        std::string_view line = said.substr(0, end);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.remove_suffix(1);
        while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        if (!line.empty()) {
            constexpr std::size_t kLongest = 300;
            // Cutting at 300 bytes can split a multi-byte character, so the cut comes before the
            // UTF-8 repair.
            std::string text = printableText(replacingInvalidUtf8(line.substr(0, kLongest)));
            if (line.size() > kLongest) text += "\u2026";
            return failed + ": " + text;
        }
        // Without this exit the last line would loop forever: npos + 1 wraps to 0, and nothing
        // would be removed.
        if (end == std::string_view::npos) break;
        said.remove_prefix(end + 1);
    }
    return failed;
}

std::string SystemdJobSource::timedOutText(const std::string& verb) {
    return "systemctl " + verb + " did not finish in time and was ended";
}

// Returns nullopt on success, else the text to show. `verbs` must not be empty; it may carry
// options, but messages name only its first entry, so {"disable", "--now"} fails as "systemctl
// disable failed".
std::optional<std::string> SystemdJobSource::systemctl(Manager manager,
                                                       const std::vector<std::string>& verbs,
                                                       const std::string& name) {
    const std::string failed = "systemctl " + verbs.front() + " failed";
    if (!isValidServiceName(name)) return std::string(kUnsafeNameText);
    auto systemctlPath = tool("systemctl");
    if (manager == Manager::user) {
        if (!systemctlPath) return failed;
        std::vector<std::string> arguments{"--user"};
        arguments.insert(arguments.end(), verbs.begin(), verbs.end());
        arguments.push_back("--");  // the name is checked already; this says so to systemctl too
        arguments.push_back(name);
        const CommandResult result = setup_.machine.commands->run(*systemctlPath, arguments);
        if (result.started && result.exitStatus == 0) return std::nullopt;
        if (result.timedOut) return timedOutText(verbs.front());
        return failedText(failed, result);
    }
    // pkexec asks for the password itself; the application never sees it. It is given the
    // absolute path of systemctl, so its own reset environment cannot pick another one.
    auto pkexecPath = tool("pkexec");
    if (!pkexecPath || !systemctlPath) return std::string(kCannotAskText);
    // The command becomes, for example, "pkexec /usr/bin/systemctl disable --now -- x.service".
    std::vector<std::string> arguments{*systemctlPath};
    arguments.insert(arguments.end(), verbs.begin(), verbs.end());
    arguments.push_back("--");
    arguments.push_back(name);
    const CommandResult result = setup_.machine.commands->run(*pkexecPath, arguments);
    // Failure to start and the timeout are tested before the exit status, so the status of a
    // command that was ended is not taken for one of pkexec's own codes.
    if (!result.started) return std::string(kCannotAskText);
    // The password dialog left open, or a stop that never finished: the command was ended.
    if (result.timedOut) return timedOutText(verbs.front());
    if (result.exitStatus == 0) return std::nullopt;
    // pkexec: 126 when the authentication dialog was dismissed, 127 when not authorized;
    // anything else is systemctl's own failure.
    if (result.exitStatus == 126) return std::string(kCancelledText);
    if (result.exitStatus == 127) return refusedText();
    return failedText(failed, result);
}

JobActionResult SystemdJobSource::stop(const BackgroundJob& job, bool disable, const PidSet&) {
    if (auto refused = refusal(job)) return JobActionResult{{}, false, std::move(refused)};
    const Manager manager = managerOf(job.definition.scope);
    const std::string& name = job.definition.label;
    JobActionResult result;
    if (manager == Manager::system) {
        // One command, so one password prompt, for both halves.
        result.error = disable ? systemctl(manager, {"disable", "--now"}, name)
                               : systemctl(manager, {"stop"}, name);
        // One command gives one status for both halves, so the job is reported as disabled only
        // when the whole command succeeded.
        result.disabled = disable && !result.error;
    } else {
        // The user's manager asks for no password, so two commands cost nothing extra and each
        // half has its own result. Disabling is tried even if stopping failed, so `disabled` can
        // be true alongside an error; the stop error is the one kept.
        result.error = systemctl(manager, {"stop"}, name);
        if (disable) {
            auto disableError = systemctl(manager, {"disable"}, name);
            result.disabled = !disableError;
            if (!result.error) result.error = std::move(disableError);
        }
    }
    // A process counts as ended once it is gone or only a zombie; an unreadable process table
    // proves nothing.
    if (processTableReadable(setup_.procRoot)) {
        // The tree dates from the scan, so each pid is checked afresh. If 900 is gone and 901
        // still sleeps, only 900 is reported as ended.
        for (Pid pid : job.tree) {
            const auto state = readProcessState(setup_.procRoot, pid);
            if (!state || *state == 'Z') result.ended.push_back(pid);
        }
    }
    return result;
}

// Changes only whether the unit is started in future: without "--now", a running service keeps
// running. After a refusal or an error the result repeats the job's earlier disabled flag, as
// nothing is known to have changed.
JobActionResult SystemdJobSource::setDisabled(const BackgroundJob& job, bool disabled) {
    if (auto refused = refusal(job)) return JobActionResult{{}, job.disabled, std::move(refused)};
    auto error = systemctl(managerOf(job.definition.scope), {disabled ? "disable" : "enable"},
                           job.definition.label);
    return JobActionResult{{}, error ? job.disabled : disabled, std::move(error)};
}

bool SystemdJobSource::keepsJournal() const { return tool("journalctl").has_value(); }

// nullopt means the journal could not be asked: an invalid name, no journalctl, or a command that
// did not start.
std::optional<std::string> SystemdJobSource::journal(const BackgroundJob& job) {
    if (!isValidServiceName(job.definition.label)) return std::nullopt;
    auto journalctlPath = tool("journalctl");
    if (!journalctlPath) return std::nullopt;
    std::vector<std::string> arguments;
    if (managerOf(job.definition.scope) == Manager::user) arguments.emplace_back("--user");
    arguments.insert(arguments.end(), {"--unit=" + job.definition.label, "-n",
                                       std::to_string(kJournalLines), "--no-pager"});
    const CommandResult result = setup_.machine.commands->run(*journalctlPath, arguments);
    if (!result.started) return std::nullopt;
    // With no output, the error text is returned instead, so the reader sees why the journal is
    // empty. Log lines may hold arbitrary bytes, hence the UTF-8 repair.
    return replacingInvalidUtf8(result.output.empty() ? result.errorOutput : result.output);
}

}  // namespace tarnwick
