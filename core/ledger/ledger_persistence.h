#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/stall_ledger.h"
#include "platform/app_support.h"
#include "platform/system_log.h"
#include "snapshot/decoded.h"

namespace tarnwick {

// Owns the application's one StallLedger and keeps it in its file: loaded once, written whole and
// atomically after every change. A file that exists but cannot be read as a ledger is never
// overwritten: the ledger then lives in memory only until the application restarts.
class LedgerPersistence {
public:
    // A ledger up to this size is read whole; a larger one is streamed in and only what the
    // ledger's own 90-day rule keeps is held; beyond the second size it is not read at all.
    static constexpr std::size_t kWholeReadBytes = 4u << 20;
    static constexpr std::size_t kTrimmedReadBytes = 256u << 20;

    // Loads the ledger at `fileURL`; never fails. Diagnostics go to `log`, which must outlive
    // this object. An empty path keeps the ledger in memory only. `now` dates the 90-day rule
    // for a ledger too large to read whole.
    LedgerPersistence(std::filesystem::path fileURL, SystemLog& log,
                      WallTime now = WallClock::now());

    // "Tarn Wick/ledger.json" in the Application Support folder; nullopt without a home folder.
    static std::optional<std::filesystem::path> defaultFileURL(
        const EnvironmentLookup& environment = processEnvironment);

    // One refresh with the engine's level text; a text that is no level only forgets the healthy
    // run.
    void ingest(std::string_view level, const LedgerReading& reading, WallTime now);
    void recordAction(WallTime at, std::string label, std::string source,
                      std::vector<std::int32_t> pids, std::int64_t estimatedReclaimMB,
                      const LedgerReading& reading, std::optional<ActionCause> cause);
    // Processes the system ended for want of memory (see StallLedger::recordOomKills).
    void recordOomKills(std::vector<LedgerOomKill> kills, std::string_view level,
                        const LedgerReading& reading, WallTime now);
    // A failed refresh: forgets when the current healthy run began.
    void markUnknown();

    // Called once, the first time the ledger cannot be saved, with what went wrong.
    std::function<void(const std::string& problem)> onSaveFailed;

    const StallLedger& value() const { return value_; }
    const std::filesystem::path& fileURL() const { return fileURL_; }
    bool canPersist() const { return canPersist_; }

private:
    Decoded<StallLedger> load(WallTime now) const;
    void saveIfChanged(const StallLedger& before);
    void save();

    std::filesystem::path fileURL_;
    SystemLog* log_;
    StallLedger value_;
    bool canPersist_ = true;
    bool saveFailureTold_ = false;
};

}  // namespace tarnwick
