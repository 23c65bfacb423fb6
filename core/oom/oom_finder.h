#pragma once

// What the system ended for want of memory between two refreshes, found from the best source
// that can be read: the kernel's log, systemd-oomd's lines in the journal, or (worded as only
// probable) the consumers of the previous snapshot that are gone. Blocking: runs on a worker.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ledger/ledger_types.h"
#include "pellmark/kernel_log.h"
#include "pellmark/oom_log.h"
#include "platform/command_runner.h"
#include "snapshot/engine_snapshot.h"

namespace tarnwick {

// systemd-oomd's kills and the units the service manager says were ended for want of memory,
// from the journal through journalctl (found by absolute path, run with limits).
class JournalOomReader {
public:
    struct Found {
        std::vector<procfs::OomdKill> oomd;
        std::vector<procfs::UnitOomNote> units;
    };
    // `journalctl`: its absolute path, nullopt where there is none.
    JournalOomReader(std::shared_ptr<CommandRunner> runner, std::optional<std::string> journalctl);
    // What the journal says since `sinceUnixSeconds`; nullopt when it cannot be read.
    std::optional<Found> read(double sinceUnixSeconds) const;

    // journalctl's arguments for the system's journal (systemd-oomd) and the user's own
    // service manager.
    static std::vector<std::string> oomdArguments(double sinceUnixSeconds);
    static std::vector<std::string> userManagerArguments(double sinceUnixSeconds);

private:
    std::shared_ptr<CommandRunner> runner_;
    std::optional<std::string> journalctl_;
};

// What was found: one or more ended consumers, from one source.
struct OomFinding {
    std::string source;  // "kernel", "systemd-oomd" or "snapshot"
    bool certain = false;
    std::vector<LedgerOomKill> ended;  // biggest first; `at` set by the caller
};

// The consumers of `before` that are wholly gone from `after`, biggest first.
std::vector<LedgerOomKill> vanishedConsumers(const EngineSnapshot& before,
                                             const EngineSnapshot& after);

// Names the kernel's kills after the consumers of `before` that held them (else the kernel's
// own name); several kills of one consumer make one entry.
std::vector<LedgerOomKill> namedKernelKills(const std::vector<procfs::KernelOomKill>& kills,
                                            const EngineSnapshot& before);

// Names systemd-oomd's kills (or the units ended for want of memory) after the application of
// each cgroup, with the size of the vanished consumer of that name (or the only one vanished).
std::vector<LedgerOomKill> namedJournalKills(const JournalOomReader::Found& found,
                                             const EngineSnapshot& before,
                                             const EngineSnapshot& after);

// The sources, any of which may be missing.
struct OomSources {
    std::shared_ptr<procfs::KernelLogCursor> kernel;
    std::shared_ptr<const JournalOomReader> journal;
};

// One interval's search. `counterRose`: the kernel's out-of-memory counter rose; without it only
// systemd-oomd (which the counter does not count) is looked for, and nothing is guessed.
std::optional<OomFinding> findEnded(const OomSources& sources, const EngineSnapshot& before,
                                    const EngineSnapshot& after, bool counterRose,
                                    double sinceUnixSeconds);

}  // namespace tarnwick
