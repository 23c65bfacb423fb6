#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "jobs/job_definition.h"

namespace tarnwick {

// What identifies one version of a file on disk: the device and inode it lies on, its size and
// the times of its last change of content and of status. A file whose stamp is the same was not
// written since (editors and package managers change the times, or put a new inode in place).
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;

    // The stamp of the regular file at `path`, links followed; nullopt when there is none (no
    // file, a link to /dev/null, a named pipe, a folder).
    static std::optional<FileStamp> of(const std::string& path);

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// Service units read between scans of the background page, keyed by the unit file's path: a unit
// is read and parsed again only when its file, or the timer, path unit or socket beside it,
// changed, appeared or went away. Units not asked for in a scan are dropped at its end, so the
// cache holds what the folders hold now. Safe to use from several threads.
class UnitFileCache {
public:
    // One service unit and the companion files that start it ("" where it has none).
    struct Unit {
        std::string name;
        std::string path;
        JobScope scope = JobScope::user;
        std::string timerPath;
        std::string pathUnitPath;
        std::string socketPath;
    };
    // What a unit file holds: its job (nullopt for a unit without ExecStart=), or nothing at all
    // when the file cannot be read.
    struct Read {
        FileStamp stamp;
        std::optional<JobDefinition> job;
    };

    // Starts a scan: units not asked for from here to the next call are forgotten then.
    void beginScan();
    // The unit as its files say now: from the cache when none of them changed; nullopt when the
    // unit file is not a readable regular file.
    std::optional<Read> read(const Unit& unit);
    // How many times a unit was read and parsed (for tests and benchmarks).
    std::uint64_t parses() const;

private:
    struct Entry {
        Unit unit;
        std::array<std::optional<FileStamp>, 4> stamps;  // the unit file, timer, path unit, socket
        Read read;
    };
    static std::array<std::optional<FileStamp>, 4> stampsOf(const Unit& unit);

    mutable std::mutex lock_;
    std::map<std::string, Entry> entries_;  // by unit file path
    std::map<std::string, Entry> seen_;     // read or kept during the scan under way
    std::uint64_t parses_ = 0;
};

}  // namespace tarnwick
