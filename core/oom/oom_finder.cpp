/*
 * Works out which applications were ended for want of memory between two snapshots. findEnded()
 * tries the kernel log, then the journal, then plain disappearance, and the first source that
 * yields a name wins; results are not mixed. The kernel's kills are matched to consumers by pid,
 * the journal's by application name against the consumers that vanished. Entries leave here with a
 * time of 0, which the caller has to fill in.
 */
#include "oom/oom_finder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "pellmark/utf8.h"

namespace tarnwick {

namespace {

// Stable, so consumers of equal size keep the order they were found in.
void biggestFirst(std::vector<LedgerOomKill>& kills) {
    std::stable_sort(kills.begin(), kills.end(),
                     [](const auto& a, const auto& b) { return a.sizeMB > b.sizeMB; });
}

// A snapshot without a consumer list gives an empty set, the same as one with no consumers.
std::set<Pid> pidsOf(const EngineSnapshot& s) {
    std::set<Pid> out;
    for (const auto& c : s.consumers.value_or(std::vector<EngineConsumer>{}))
        out.insert(c.pids.begin(), c.pids.end());
    return out;
}

// Changes ASCII letters only and does not depend on the locale; the bytes of other UTF-8
// characters pass through untouched.
std::string lowered(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// A last line without a newline is kept, and blank lines come out as empty strings: "a\n\nb" gives
// "a", "" and "b".
std::vector<std::string> journalLines(const std::string& output) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < output.size()) {
        auto end = output.find('\n', pos);
        if (end == std::string::npos) end = output.size();
        out.emplace_back(output.substr(pos, end - pos));
        pos = end + 1;
    }
    return out;
}

// Rounds down to a whole second, so 1000.7 becomes --since=@1000 and lines from earlier in that
// second are still included. Negative times become 0.
std::string sinceArgument(double unixSeconds) {
    char text[48];
    std::snprintf(text, sizeof text, "--since=@%lld",
                  static_cast<long long>(std::floor(std::max(0.0, unixSeconds))));
    return text;
}

// journalctl prints at most this much per run, and gives up after this long.
constexpr const char* kJournalLines = "--lines=500";

}  // namespace

JournalOomReader::JournalOomReader(std::shared_ptr<CommandRunner> runner,
                                   std::optional<std::string> journalctl)
    : runner_(std::move(runner)), journalctl_(std::move(journalctl)) {}

// short-unix puts Unix seconds at the start of each line, which read() needs to compare with
// `since`.
std::vector<std::string> JournalOomReader::oomdArguments(double since) {
    return {"--quiet",
            "--no-pager",
            "--output=short-unix",
            sinceArgument(since),
            kJournalLines,
            "--identifier=systemd-oomd"};
}

std::vector<std::string> JournalOomReader::userManagerArguments(double since) {
    return {"--user",
            "--quiet",
            "--no-pager",
            "--output=short-unix",
            sinceArgument(since),
            kJournalLines,
            "--identifier=systemd"};
}

// Runs journalctl twice, for the system's journal and the user's. One good run is enough; nullopt
// means neither could be read, while an empty Found means the journal was read and held nothing of
// interest.
std::optional<JournalOomReader::Found> JournalOomReader::read(double since) const {
    if (!runner_ || !journalctl_) return std::nullopt;
    Found found;
    bool any = false;
    for (const auto& arguments : {oomdArguments(since), userManagerArguments(since)}) {
        const CommandResult result = runner_->run(*journalctl_, arguments);
        if (!result.started || result.exitStatus != 0 || result.timedOut) continue;
        any = true;
        for (const std::string& text : journalLines(result.output)) {
            const auto line = procfs::parseJournalShortUnix(text);
            // Uses the same rounding as the --since argument; comparing with the exact time would
            // drop lines that the argument deliberately let in.
            if (!line || line->unixSeconds < std::floor(since)) continue;
            // A line is filed once at most: it is tried as a unit note only when it is not a
            // systemd-oomd kill.
            if (auto kill = procfs::parseOomdLine(line->message)) {
                found.oomd.push_back(std::move(*kill));
            } else if (auto unit = procfs::parseUnitOomLine(line->message)) {
                found.units.push_back(std::move(*unit));
            }
        }
    }
    if (!any) return std::nullopt;
    return found;
}

std::vector<LedgerOomKill> vanishedConsumers(const EngineSnapshot& before,
                                             const EngineSnapshot& after) {
    const std::set<Pid> still = pidsOf(after);
    std::vector<LedgerOomKill> out;
    for (const auto& c : before.consumers.value_or(std::vector<EngineConsumer>{})) {
        // none_of is true for an empty list, so a consumer without pids would otherwise count as
        // gone.
        if (c.pids.empty()) continue;
        // One surviving pid is enough to keep the consumer: with pids 10 and 11 before and 11
        // after, it has not vanished.
        const bool gone = std::none_of(c.pids.begin(), c.pids.end(),
                                       [&](Pid pid) { return still.contains(pid); });
        if (!gone) continue;
        out.push_back(LedgerOomKill{0, c.name, c.mb, "snapshot", false, c.pids});
    }
    biggestFirst(out);
    return out;
}

// Matches by pid against the earlier snapshot, since the killed process may be missing from the
// later one. Kills are merged under the final name: two of 300 MB and 200 MB from one consumer
// become one entry of 500 MB with both pids.
std::vector<LedgerOomKill> namedKernelKills(const std::vector<procfs::KernelOomKill>& kills,
                                            const EngineSnapshot& before) {
    std::vector<LedgerOomKill> out;
    std::map<std::string, std::size_t> byName;
    const auto consumers = before.consumers.value_or(std::vector<EngineConsumer>{});
    for (const auto& kill : kills) {
        // A name from the kernel's log is from outside, as a process name is.
        std::string name = printableText(kill.name);
        for (const auto& c : consumers) {
            if (std::find(c.pids.begin(), c.pids.end(), kill.pid) != c.pids.end()) {
                name = c.name;
                break;
            }
        }
        const double mb = static_cast<double>(kill.heldBytes()) / (1024.0 * 1024.0);
        // Holds the position in `out`, which stays valid as the vector grows. Sorting must wait
        // until after the loop, because it would move entries away from their positions.
        const auto [it, fresh] = byName.emplace(name, out.size());
        if (fresh) {
            out.push_back(LedgerOomKill{0, name, mb, "kernel", true, {kill.pid}});
        } else {
            out[it->second].sizeMB += mb;
            out[it->second].pids.push_back(kill.pid);
        }
    }
    biggestFirst(out);
    return out;
}

// Starts from the application names the journal gives and borrows size and pids from the vanished
// consumers. A name that matches none is still reported, with size 0 and no pids, because the
// journal itself is the evidence.
std::vector<LedgerOomKill> namedJournalKills(const JournalOomReader::Found& found,
                                             const EngineSnapshot& before,
                                             const EngineSnapshot& after) {
    std::vector<std::string> apps;
    // Unit names from the journal are from outside, as process names are.
    for (const auto& kill : found.oomd) {
        apps.push_back(printableText(procfs::applicationOfUnit(kill.cgroup)));
    }
    for (const auto& unit : found.units) {
        if (unit.byOomd) apps.push_back(printableText(procfs::applicationOfUnit(unit.unit)));
    }
    // unique() removes only neighbours, so the names are sorted first. The same application can be
    // named both by systemd-oomd and by the service manager.
    std::sort(apps.begin(), apps.end());
    apps.erase(std::unique(apps.begin(), apps.end()), apps.end());
    const auto vanished = vanishedConsumers(before, after);
    std::vector<LedgerOomKill> out;
    for (const auto& app : apps) {
        LedgerOomKill kill{0, app, 0, "systemd-oomd", true, {}};
        const std::string wanted = lowered(app);
        for (const auto& v : vanished) {
            const std::string name = lowered(v.name);
            // A sole vanished consumer is taken whatever its name. Otherwise the names must be
            // equal or the journal's must contain the consumer's, as "org.example.editor" contains
            // "editor". The list is biggest first, so the biggest match wins.
            if (vanished.size() == 1 || name == wanted || wanted.find(name) != std::string::npos) {
                kill.name = v.name;
                kill.sizeMB = v.sizeMB;
                kill.pids = v.pids;
                break;
            }
        }
        out.push_back(std::move(kill));
    }
    biggestFirst(out);
    return out;
}

std::optional<OomFinding> findEnded(const OomSources& sources, const EngineSnapshot& before,
                                    const EngineSnapshot& after, bool counterRose,
                                    double sinceUnixSeconds) {
    // A kernel log that names nothing does not end the search; it goes on to the journal.
    if (counterRose && sources.kernel && sources.kernel->readable()) {
        auto named = namedKernelKills(sources.kernel->readNew(), before);
        if (!named.empty()) return OomFinding{"kernel", true, std::move(named)};
    }
    if (sources.journal) {
        if (const auto found = sources.journal->read(sinceUnixSeconds)) {
            auto named = namedJournalKills(*found, before, after);
            if (!named.empty()) return OomFinding{"systemd-oomd", true, std::move(named)};
        }
    }
    // Without a rise in the counter, a missing consumer may simply have quit, so disappearance
    // alone proves nothing.
    if (!counterRose) return std::nullopt;
    auto vanished = vanishedConsumers(before, after);
    if (vanished.empty()) return std::nullopt;
    return OomFinding{"snapshot", false, std::move(vanished)};
}

}  // namespace tarnwick
