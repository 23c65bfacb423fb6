#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/search_path.h"
#include "jobs/job_source.h"
#include "jobs/package_owners.h"
#include "jobs/unit_state.h"

namespace tarnwick {

class UnitFileCache;

// systemd service units as background jobs. The user's own units ("Your agents") and the units
// installed for every user ("All-user agents") belong to the user's service manager
// (systemctl --user); system units ("System daemons") to the system manager, acted on through
// pkexec so that the password prompt is the system's own. The processes of a unit are the
// processes in its control group. Every name is checked against systemd's unit-name rule before
// any command is built.
class SystemdJobSource : public JobSource {
public:
    using Directory = std::pair<JobScope, std::string>;

    struct Setup {
        JobSourceSetup machine;
        // Where systemctl, pkexec, journalctl and dpkg-query are looked up (the form of PATH),
        // and the owner each must have: the system's own folders and root, never the user's PATH.
        std::string toolFolders{kSystemToolFolders};
        unsigned toolOwner = 0;
        std::string procRoot = "/proc";
        // Unit folders, earliest first; without them the standard folders.
        std::optional<std::vector<Directory>> directories;
    };

    static constexpr std::string_view kUnsafeNameText =
        "Its name has characters Pellmark will not pass to systemctl";
    static constexpr std::string_view kCannotAskText = "Could not ask for administrator rights";
    static constexpr std::string_view kCancelledText = "Cancelled";
    static constexpr int kJournalLines = 200;

    explicit SystemdJobSource(Setup setup);
    ~SystemdJobSource() override;

    JobScan scan() override;
    std::optional<std::string> refusal(const BackgroundJob& job) const override;
    JobActionResult stop(const BackgroundJob& job, bool disable, const PidSet& kept) override;
    JobActionResult setDisabled(const BackgroundJob& job, bool disabled) override;
    bool keepsJournal() const override;
    std::optional<std::string> journal(const BackgroundJob& job) override;

    // The unit folders of each scope, earliest first: ~/.config/systemd/user; /etc/systemd/user
    // and /usr/lib/systemd/user; /etc/systemd/system, /usr/lib/systemd/system and
    // /lib/systemd/system.
    static std::vector<Directory> standardDirectories(const std::string& home);
    // Every service unit the folders hold, as job descriptions: a unit in an earlier folder of
    // the same manager hides one of the same name later; templates, files that are not readable
    // regular files and units without ExecStart= are left out. A unit whose files did not change
    // since the last call is not read again.
    std::vector<JobDefinition> unitFiles() const;
    // How many times a unit file was read and parsed so far.
    std::uint64_t unitFileParses() const;
    // "systemctl stop did not finish in time and was ended".
    static std::string timedOutText(const std::string& verb);
    // "systemctl stop failed", followed by the first line systemctl wrote on standard error.
    static std::string failedText(const std::string& failed, const CommandResult& result);
    // "Part of the operating system, managed by systemd".
    static std::string operatingSystemText();
    // "Linux refused administrator rights".
    static std::string refusedText();

    const std::vector<Directory>& directories() const { return directories_; }

private:
    enum class Manager { user, system };
    static Manager managerOf(JobScope scope);

    std::optional<std::string> tool(std::string_view name) const;
    // The manager's answer for each named unit; nullopt when the manager cannot be reached.
    std::optional<std::map<std::string, UnitState>> show(Manager manager,
                                                         const std::vector<std::string>& names);
    JobOrigin originOf(const JobDefinition& definition) const;
    // Runs systemctl for one unit: directly for the user's manager, through pkexec for the system
    // manager. nullopt on success, else the text for the user.
    std::optional<std::string> systemctl(Manager manager, const std::vector<std::string>& verbs,
                                         const std::string& name);

    Setup setup_;
    std::vector<Directory> directories_;
    PackageOwners owners_;
    std::unique_ptr<UnitFileCache> cache_;  // thread-safe: unitFiles() is const
};

}  // namespace tarnwick
