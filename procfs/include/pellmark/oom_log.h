#pragma once

// What the kernel and systemd-oomd write when they end a process for want of memory, read from
// their own words: the kernel's log (/dev/kmsg records) and systemd's journal lines. Plain
// parsers of text; reading the sources is the caller's.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick::procfs {

// "oom_kill N" of /proc/vmstat: processes the kernel's out-of-memory killer ended since boot
// (Linux 4.13 and later); nullopt where the line is missing.
std::optional<std::uint64_t> parseVmstatOomKill(std::string_view vmstatText);

// One record of /dev/kmsg: "<prio>,<seq>,<microseconds since boot>,<flags>[,...];<message>"
// followed by continuation lines that start with a space (dictionary entries, skipped).
struct KmsgRecord {
    std::uint64_t sequence = 0;
    std::uint64_t bootMicros = 0;
    std::string_view message;
};
// nullopt for a line that is not a record header.
std::optional<KmsgRecord> parseKmsgRecord(std::string_view line);

// A process the kernel ended, from its "Killed process" line and the "oom-kill:" line before it.
struct KernelOomKill {
    std::int32_t pid = 0;
    std::string name;                // the kernel's short name (up to 15 bytes)
    std::uint64_t anonRssKB = 0;     // private resident memory
    std::uint64_t fileRssKB = 0;     // resident file pages
    std::uint64_t shmemRssKB = 0;    // resident shared memory
    std::uint64_t totalVmKB = 0;     // address space
    bool insideCgroupLimit = false;  // a memory cgroup's limit, not the whole machine, ran out
    std::string cgroup;              // the ended task's memory cgroup, when the kernel said
    std::uint64_t bootMicros = 0;    // when, on the kernel's clock

    // What it held when it was ended: its resident memory in bytes.
    std::uint64_t heldBytes() const { return (anonRssKB + fileRssKB + shmemRssKB) << 10; }
};

// Collects kernel out-of-memory kills from /dev/kmsg records, in order. The kernel's wording
// changed over the versions; all of these are understood:
//   4.x   "Memory cgroup out of memory: Kill process 1234 (name) score 990 or sacrifice child"
//         "Killed process 1234 (name) total-vm:…kB, anon-rss:…kB, file-rss:…kB, shmem-rss:…kB"
//   5.x+  "oom-kill:constraint=CONSTRAINT_MEMCG,…,task_memcg=/path,task=name,pid=1234,uid=0"
//         "Out of memory: Killed process 1234 (name) total-vm:…kB, anon-rss:…kB, file-rss:…kB,
//          shmem-rss:…kB, UID:0 pgtables:…kB oom_score_adj:0"
//         "Memory cgroup out of memory: Killed process …" (the same, inside a cgroup's limit)
//   and   "oom_reaper: reaped process 1234 (name), now anon-rss:0kB, …" (the memory came back)
class KernelOomLog {
public:
    // Takes one record's message.
    void add(std::string_view message, std::uint64_t bootMicros = 0);
    // Takes a buffer of /dev/kmsg text (one or more records, each ending in a newline); records
    // at or below `afterSequence` are skipped. Returns the highest sequence seen (or
    // `afterSequence`).
    std::uint64_t addRecords(std::string_view text, std::uint64_t afterSequence);

    const std::vector<KernelOomKill>& kills() const { return kills_; }
    // The kills collected so far, handed over; a kill line still to come keeps what the
    // "oom-kill:" line before it said.
    std::vector<KernelOomKill> takeKills() { return std::exchange(kills_, {}); }

private:
    struct Context {
        std::int32_t pid = 0;
        std::string cgroup;
        bool memcg = false;
    };
    std::optional<Context> pending_;
    std::vector<KernelOomKill> kills_;
};

// Parses "Killed process 1234 (name) total-vm:…" wherever it stands in a message.
std::optional<KernelOomKill> parseKilledProcessLine(std::string_view message);

// What systemd-oomd ended, from its journal line:
//   "Killed /user.slice/…/app-firefox-1234.scope due to memory pressure for /user.slice/… being
//    71.13% > 50.00% for > 20s with reclaim activity"
//   "Killed /user.slice/…/app.slice/app-x.scope due to memory used (15.6G) / total (15.5G) and
//    swap used (3.9G) / total (4.0G) being more than 90.00%"
struct OomdKill {
    std::string cgroup;  // the cgroup it ended, every process in it
    std::string why;     // "memory pressure" or "swap"
};
std::optional<OomdKill> parseOomdLine(std::string_view message);

// A unit the service manager says was ended for want of memory:
//   "app-x.scope: systemd-oomd killed 25 process(es) in this unit."
//   "foo.service: A process of this unit has been killed by the OOM killer."
//   "foo.service: Failed with result 'oom-kill'."
struct UnitOomNote {
    std::string unit;
    bool byOomd = false;  // systemd-oomd ended it (else the kernel did)
};
std::optional<UnitOomNote> parseUnitOomLine(std::string_view message);

// One line of `journalctl -o short-unix`: "<seconds.micro> <host> <identifier>[<pid>]: <message>".
struct JournalLine {
    double unixSeconds = 0;
    std::string_view identifier;
    std::string_view message;
};
std::optional<JournalLine> parseJournalShortUnix(std::string_view line);

// The application a desktop's scope or service names: "app-gnome-firefox-1234.scope" ->
// "firefox", "app-org.gnome.Terminal-5678.scope" -> "org.gnome.Terminal",
// "app-flatpak-org.mozilla.firefox-1234.scope" -> "org.mozilla.firefox"; a plain unit
// ("foo.service") names itself without its suffix ("foo"). Takes a path or a leaf.
std::string applicationOfUnit(std::string_view cgroupOrUnit);

}  // namespace tarnwick::procfs
