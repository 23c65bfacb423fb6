/*
 * Generates synthetic memory history: formulas over time give snapshots, historySampleOf turns
 * them into samples, and these are written to the database while a FillReport gathers counts and
 * timings. The consumers come first and laptop derives RAM, swap and level from their sum, so a
 * scenario steers the level only through megabytes. In the month scenario control also runs back:
 * a snapshot's level opens a stall, the stall closes the bot's browser, and later snapshots come
 * out lower. Samples are written in rising time order.
 */
#include "history_scenarios.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include "history/history_sample.h"

namespace tarnwick::scenarios {

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kRamTotalMB = 16384;
constexpr double kSwapTotalMB = 4096;
constexpr HistorySeconds kDay = 86400;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A small deterministic wobble, so that lines are not ruler-straight.
double wobble(HistorySeconds t, double seed, double amount) {
    // The weights add up to 1, so the result stays within plus or minus `amount`. The two waves
    // repeat after about 609 and 82 seconds.
    return amount * (0.6 * std::sin(t / 97.0 + seed) + 0.4 * std::sin(t / 13.0 + 2 * seed));
}

// Uses the time zone of the machine running the fill, so the same `now` can give different working
// hours elsewhere.
int localHour(HistorySeconds t) {
    const auto time = static_cast<std::time_t>(t);
    std::tm tm{};
    ::localtime_r(&time, &tm);
    return tm.tm_hour;
}

int localDay(HistorySeconds t) {
    const auto time = static_cast<std::time_t>(t);
    std::tm tm{};
    ::localtime_r(&time, &tm);
    return tm.tm_yday;
}

EngineConsumer consumer(std::string name, ConsumerKind kind, double mb, int pid,
                        std::optional<std::string> profile = std::nullopt) {
    EngineConsumer c;
    c.name = std::move(name);
    c.kind = kind;
    // A wobble can exceed a small base: at the very start of the build the shape is near 0 and the
    // wobble may take off up to 150 MB.
    c.mb = std::max(0.0, mb);
    c.pids = {pid};
    c.profile = std::move(profile);
    if (kind == ConsumerKind::agentSession) c.root_pid = pid;
    return c;
}

// A snapshot of the laptop: its consumers, the rest of the system, and what that means for RAM,
// swap and the level.
EngineSnapshot laptop(std::vector<EngineConsumer> consumers, double restMB) {
    EngineSnapshot s;
    double demand = restMB;
    for (const auto& c : consumers) demand += c.mb;
    s.ram_total_mb = kRamTotalMB;
    // RAM use stops at 96.5 percent and the excess goes to swap. A demand of 17000 MB gives
    // 15810.56 MB of RAM and 1189.44 + 120 = 1309.44 MB of swap. The cap leaves 3.5 percent free,
    // which keeps Critical (below 4) within reach.
    s.ram_used_mb = std::min(demand, kRamTotalMB * 0.965);
    s.swap_total_mb = kSwapTotalMB;
    s.swap_used_mb = std::max(0.0, demand - s.ram_used_mb) + 120;
    s.swap_pct = 100 * s.swap_used_mb / kSwapTotalMB;
    s.compressed_mb = 0;
    const double freePct = 100 * (kRamTotalMB - s.ram_used_mb) / kRamTotalMB;
    s.pressure_free_pct = static_cast<std::int64_t>(freePct);
    s.load_1m = 1.2 + demand / 8000;
    s.ncpu = 8;
    // Compares the untruncated percentage: Warn starts above a demand of about 14418 MB, Critical
    // above about 15729 MB.
    s.advice.level = freePct < 4 ? "Critical" : freePct < 12 ? "Warn" : "Ok";
    s.consumers = std::move(consumers);
    return s;
}

// The last day, refresh by refresh; `age` is seconds before now.
struct LastDay {
    // Set by fillRealisticMonth while it replays the day; from the next refresh on, Chromium is
    // missing from the snapshots.
    bool botClosed = false;
    EngineSnapshot at(HistorySeconds t, HistorySeconds age) {
        // Counts down from 24 to 0, so `hours < 9` means "started nine hours ago".
        const double hours = static_cast<double>(age) / 3600;
        std::vector<EngineConsumer> c;
        // The browser grows all day, and faster in the last hour.
        double chrome = 2600 + 2200 * (24 - hours) / 24 + wobble(t, 1, 40);
        // Added on top of the day's growth: about 4708 MB an hour ago becomes 5700 MB at the end,
        // before the wobble.
        if (hours < 1) chrome += 900 * (1 - hours);
        c.push_back(consumer("Google Chrome", ConsumerKind::browser, chrome, 2001));
        if (hours < 9 && !botClosed) {
            c.push_back(consumer("Chromium", ConsumerKind::oneOffProfile, 1250 + wobble(t, 2, 20),
                                 41210, "bot-7"));
        }
        // An afternoon build: ramps up, holds, falls away.
        if (hours < 5 && hours > 4.25) {
            // `into` runs from 0 to 1 over the 45 minutes. At 4.85 hours ago it is 0.15 / 0.75 =
            // 0.2, still in the ramp, so the shape is 0.2 / 0.3 and the build takes about 1600 MB.
            const double into = (5 - hours) / 0.75;
            const double shape = into < 0.3 ? into / 0.3 : into > 0.85 ? (1 - into) / 0.15 : 1;
            c.push_back(
                consumer("cc1plus", ConsumerKind::app, 2400 * shape + wobble(t, 3, 150), 7000));
        }
        // A dev server's burst 25 minutes ago.
        if (age >= 24 * 60 && age < 28 * 60) {
            // With the bot's browser gone, this lifts demand from about 12600 to 15200 MB, leaving
            // some 7 percent free: a Warn.
            c.push_back(consumer("node", ConsumerKind::app, 3000 + wobble(t, 4, 60), 5100));
        } else {
            c.push_back(consumer("node", ConsumerKind::app, 420 + wobble(t, 4, 15), 5100));
        }
        c.push_back(consumer("code", ConsumerKind::app, 1100 + wobble(t, 5, 30), 3001));
        c.push_back(consumer("Slack", ConsumerKind::app, 850 + wobble(t, 6, 10), 3101));
        if (hours < 20)
            c.push_back(consumer("dockerd", ConsumerKind::app, 1400 + wobble(t, 7, 25), 900));
        c.push_back(consumer("claude", ConsumerKind::agentSession, 700 + wobble(t, 8, 60), 6001));
        c.push_back(consumer("thunderbird", ConsumerKind::app, 420, 3201));
        c.push_back(consumer("spotify", ConsumerKind::app, 330, 3301));
        return laptop(std::move(c), 2100 + wobble(t, 9, 50));
    }
};

// An earlier working day, a refresh a minute.
EngineSnapshot earlierDay(HistorySeconds t) {
    const int hour = localHour(t);
    // Rises from 0 at eight to 1 at twenty, in hourly steps because `hour` is whole. At 14 it is
    // 0.5, which puts the browser at 3100 MB before the wobble.
    const double intoDay = std::clamp((hour - 8) / 12.0, 0.0, 1.0);
    std::vector<EngineConsumer> c;
    c.push_back(consumer("Google Chrome", ConsumerKind::browser,
                         1800 + 2600 * intoDay + wobble(t, 1, 60), 2001));
    c.push_back(consumer("code", ConsumerKind::app, 1000 + wobble(t, 5, 40), 3001));
    c.push_back(consumer("Slack", ConsumerKind::app, 820 + wobble(t, 6, 10), 3101));
    c.push_back(consumer("claude", ConsumerKind::agentSession, 500 + 300 * intoDay, 6001));
    c.push_back(consumer("thunderbird", ConsumerKind::app, 400, 3201));
    // A heavy build from 15:00 to 16:00 on every third day of the year.
    if (localDay(t) % 3 == 0 && hour >= 15 && hour < 16) {
        c.push_back(consumer("cc1plus", ConsumerKind::app, 3000 + wobble(t, 3, 300), 7000));
    }
    return laptop(std::move(c), 2000 + wobble(t, 9, 60));
}

void timedWrite(HistoryDatabase& db, const HistorySample& sample,
                const std::vector<HistoryEvent>& events, FillReport& report) {
    // The caller has already built the sample, so only the database write is timed.
    const auto start = Clock::now();
    db.write(sample, events);
    const double seconds = secondsSince(start);
    report.writeSeconds += seconds;
    report.slowestWriteMs = std::max(report.slowestWriteMs, seconds * 1000);
    ++report.refreshes;
}

void timedCompact(HistoryDatabase& db, HistorySeconds now, FillReport& report) {
    const auto start = Clock::now();
    db.compact(now);
    report.compactSeconds += secondsSince(start);
    ++report.compactions;
}

HistoryEvent event(std::string key, HistoryEventKind kind, HistorySeconds at, std::string label) {
    HistoryEvent e;
    e.key = std::move(key);
    e.kind = kind;
    e.at = at;
    e.label = std::move(label);
    return e;
}

}  // namespace

FillReport fillRealisticMonth(HistoryDatabase& db, HistorySeconds now) {
    FillReport report;
    const auto keep = HistoryDatabase::kKeptGroups;
    const HistorySeconds dayAgo = now - kDay;
    // Stops short of dayAgo, where the five-second loop below begins, so no moment is written
    // twice.
    for (HistorySeconds t = now - 30 * kDay; t < dayAgo; t += 60) {
        const int hour = localHour(t);
        if (hour < 8 || hour >= 20) continue;
        timedWrite(db, historySampleOf(earlierDay(t), WallClock::from_time_t(t), keep), {}, report);
    }
    timedCompact(db, now, report);

    LastDay day;
    std::optional<HistoryEvent> stall;
    int stalls = 0;
    HistorySeconds okSince = 0;
    bool leakSaid = false;
    // Both ends are included: 86400 / 5 + 1 = 17281 refreshes.
    for (HistorySeconds t = dayAgo; t <= now; t += 5) {
        const HistorySeconds age = now - t;
        const EngineSnapshot s = day.at(t, age);
        std::vector<HistoryEvent> events;
        const bool healthy = s.advice.level == "Ok";
        if (!healthy && !stall) {
            // The stall is handed to the database twice under one key: open now, and again with
            // its end once it is over.
            stall = event("stall-" + std::to_string(++stalls), HistoryEventKind::stall, t,
                          s.advice.level);
            events.push_back(*stall);
            events.push_back(event("notification-" + std::to_string(t),
                                   HistoryEventKind::notification, t,
                                   "Memory is getting tight: close what you do not need"));
        }
        if (stall) {
            // The label only ever gets worse, so a stall that touched Critical ends as Critical
            // even if it eased to Warn first.
            if (s.advice.level == "Critical") stall->label = "Critical";
            // Two minutes into the afternoon's stall, the leftover automation browser is closed.
            if (!day.botClosed && t - stall->at == 120) {
                // The test for exactly 120 seconds works because t moves in steps of 5; a step
                // that does not divide 120 would skip it. Losing some 1250 MB brings the build's
                // plateau from about 15350 to 14100 MB, back above the Warn limit of 12 percent
                // free.
                day.botClosed = true;
                HistoryEvent action =
                    event("action-" + std::to_string(t), HistoryEventKind::action, t,
                          "Close one-off browser profile bot-7 (14 processes)");
                action.mb = 1238;
                events.push_back(action);
            }
            if (healthy) {
                if (okSince == 0) okSince = t;
                if (t - okSince >= 60) {
                    // The stall closes after a full minute of Ok but ends where that minute began:
                    // healthy from 1000, it is closed at 1060 with endAt 1000.
                    stall->endAt = okSince;
                    events.push_back(*stall);
                    stall.reset();
                }
            } else {
                // A relapse restarts the minute. This also clears the value left by an earlier
                // stall, since a stall opens on an unhealthy refresh that passes through here.
                okSince = 0;
            }
        }
        // Fires once, at the first refresh no more than 40 minutes before `now`. Its figures are
        // fixed text, not measured from the snapshots.
        if (!leakSaid && age <= 40 * 60) {
            leakSaid = true;
            HistoryEvent leak = event("leak-chrome-" + std::to_string(t), HistoryEventKind::leak, t,
                                      "Google Chrome grew 600 MB in 30 min");
            leak.groupKey = "Google Chrome|";
            leak.mb = 600;
            events.push_back(leak);
        }
        timedWrite(db, historySampleOf(s, WallClock::from_time_t(t), keep), events, report);
    }
    timedCompact(db, now, report);
    report.bytes = db.diskBytes();
    return report;
}

EngineSnapshot busySnapshot(HistorySeconds at, int groups, int pidsPerGroup) {
    const ConsumerKind kinds[] = {ConsumerKind::app,           ConsumerKind::browser,
                                  ConsumerKind::oneOffProfile, ConsumerKind::agentSession,
                                  ConsumerKind::app,           ConsumerKind::agent};
    std::vector<EngineConsumer> c;
    for (int i = 0; i < groups; ++i) {
        const ConsumerKind kind = kinds[i % 6];
        std::optional<std::string> profile;
        if (kind == ConsumerKind::browser || kind == ConsumerKind::oneOffProfile)
            profile = "P" + std::to_string(i);
        // Blocks of 66 keep the pids of different groups apart as long as pidsPerGroup is at most
        // 66.
        const int firstPid = 10000 + 66 * i;
        // Sizes fall off as 2000, 1000, 667 MB and so on. The wobble's divisor is the larger one,
        // so no group drops below zero: group 0 moves within 2000 plus or minus 500.
        c.push_back(consumer("Consumer " + std::to_string(i), kind,
                             2000.0 / (i + 1) + wobble(at, i, 2000.0 / (i + 4)), firstPid,
                             profile));
        for (int k = 1; k < pidsPerGroup; ++k) c.back().pids.push_back(firstPid + k);
    }
    return laptop(std::move(c), 3000);
}

HistorySample busySample(HistorySeconds at, int groups) {
    return historySampleOf(busySnapshot(at, groups), WallClock::from_time_t(at),
                           HistoryDatabase::kKeptGroups);
}

FillReport fillBusyMachine(HistoryDatabase& db, HistorySeconds now, int days, int groups) {
    FillReport report;
    // Counting from the first refresh puts the first compaction an hour in; one day gives 17281
    // refreshes and 24 compactions.
    HistorySeconds lastCompaction = now - days * kDay;
    for (HistorySeconds t = now - days * kDay; t <= now; t += 5) {
        timedWrite(db, busySample(t, groups), {}, report);
        if (t - lastCompaction >= 3600) {
            timedCompact(db, t, report);
            lastCompaction = t;
        }
    }
    report.bytes = db.diskBytes();
    return report;
}

}  // namespace tarnwick::scenarios
