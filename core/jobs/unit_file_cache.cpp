/*
 * Remembers what each service unit parsed to, so that an unchanged unit is not parsed again in the
 * next scan. beginScan turns the results of the last scan into the old generation, and read moves
 * each one still valid into the new generation, so units no longer asked for drop out. Both
 * generations and the parse count are guarded by lock_.
 */
#include "jobs/unit_file_cache.h"

#include <sys/stat.h>

#include "common/atomic_file.h"
#include "jobs/unit_file.h"

namespace tarnwick {
namespace {

std::int64_t nanoseconds(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

std::optional<std::string> readIfNamed(const std::string& path) {
    if (path.empty()) return std::nullopt;
    return readWholeFile(path);
}

// Equal stamps are not enough for a hit: the job also carries the name, path and scope, which can
// differ for the same file.
bool sameUnit(const UnitFileCache::Unit& a, const UnitFileCache::Unit& b) {
    return a.name == b.name && a.path == b.path && a.scope == b.scope &&
           a.timerPath == b.timerPath && a.pathUnitPath == b.pathUnitPath &&
           a.socketPath == b.socketPath;
}

}  // namespace

std::optional<FileStamp> FileStamp::of(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file gets the stamp of its target.
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    return FileStamp{st.st_dev, st.st_ino, st.st_size, nanoseconds(st.st_mtim),
                     nanoseconds(st.st_ctim)};
}

std::array<std::optional<FileStamp>, 4> UnitFileCache::stampsOf(const Unit& unit) {
    return {FileStamp::of(unit.path), FileStamp::of(unit.timerPath),
            FileStamp::of(unit.pathUnitPath), FileStamp::of(unit.socketPath)};
}

void UnitFileCache::beginScan() {
    std::lock_guard guard(lock_);
    // If nothing was read since the last call, the old generation is kept.
    if (!seen_.empty()) entries_ = std::move(seen_);
    seen_.clear();
}

std::optional<UnitFileCache::Read> UnitFileCache::read(const Unit& unit) {
    // Stamps are taken before the files are read, so a change in between makes the next comparison
    // fail and the unit is read again. A companion that appears or vanishes also changes its
    // stamp.
    const auto stamps = stampsOf(unit);
    if (!stamps[0]) return std::nullopt;
    {
        std::lock_guard guard(lock_);
        const auto found = entries_.find(unit.path);
        if (found != entries_.end() && found->second.stamps == stamps &&
            sameUnit(found->second.unit, unit)) {
            // Copied before the entry is moved away.
            Read read = found->second.read;
            seen_.insert_or_assign(unit.path, std::move(found->second));
            entries_.erase(found);
            return read;
        }
        // A second request in the same scan finds the entry here, since the first moved it.
        if (auto again = seen_.find(unit.path); again != seen_.end() &&
                                                again->second.stamps == stamps &&
                                                sameUnit(again->second.unit, unit)) {
            return again->second.read;
        }
    }
    // Read outside the lock: the files may be slow to read, and the answer is the same for any
    // thread that reads them at once.
    const auto text = readWholeFile(unit.path);
    if (!text) return std::nullopt;
    UnitCompanions companions;
    companions.timerText = readIfNamed(unit.timerPath);
    companions.pathText = readIfNamed(unit.pathUnitPath);
    companions.pathUnitPath = unit.pathUnitPath;
    companions.socketText = readIfNamed(unit.socketPath);
    Read read{*stamps[0], jobFromServiceUnit(*text, unit.name, unit.path, unit.scope, companions)};
    // Two threads may both have parsed the unit; each counts, and the later result replaces the
    // earlier.
    std::lock_guard guard(lock_);
    ++parses_;
    seen_.insert_or_assign(unit.path, Entry{unit, stamps, read});
    return read;
}

std::uint64_t UnitFileCache::parses() const {
    std::lock_guard guard(lock_);
    return parses_;
}

}  // namespace tarnwick
