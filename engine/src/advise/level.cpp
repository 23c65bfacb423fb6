/*
 * Judges how strained the system is and words the result. Both the judgement and the texts start
 * from the same derived figures, so a load or free-memory limit means the same thing in each.
 * Callers judge the level first and pass it on, since the headline branches on it and the reasons
 * stay empty at Ok. The fixed limits sit here, while the swap and load limits come from the
 * thresholds.
 */
#include "advise/level.h"

#include <algorithm>

#include "common/size_text.h"
#include "common/text.h"

namespace tarnwick {

namespace {

// Fixed limits of the judgement: the free percentage is tight below 36 and critical below 16.
constexpr std::uint8_t kFreeTightBelow = 36;
constexpr std::uint8_t kFreeCriticalBelow = 16;
constexpr std::uint64_t kCompressorLimitMb = 4096;
constexpr std::uint64_t kPageinsLimit = 500000;
constexpr double kRamLimitPct = 90.0;
// The count must exceed this, so 15 tabs is the first to qualify; the MB floor below is inclusive.
constexpr std::uint64_t kManyTabs = 14;
constexpr std::uint64_t kTabsReasonMinMb = 500;

// The figures every rule reads.
struct Figures {
    double swap_pct;
    double per_core;
    std::optional<std::uint8_t> free_pct;
    std::optional<std::uint8_t> kernel_level;
    bool tight;
    bool critical;
};

// Copies the raw values and derives the rest. Without a free percentage both tight and critical
// stay false, so a true flag guarantees that free_pct holds a value, and later code dereferences
// it on that basis. Critical also implies tight, because 16 lies below 36.
Figures figures(const Snapshot& s) {
    Figures f{};
    f.swap_pct = s.swap_pct;
    // A core count of zero is treated as one to avoid dividing by zero. A load of 24 on 8 cores
    // gives 3.0.
    f.per_core = s.load_1m / static_cast<double>(std::max<std::uint64_t>(s.ncpu, 1));
    f.free_pct = s.pressure_free_pct;
    f.kernel_level = s.pressure_level;
    f.tight = f.free_pct && *f.free_pct < kFreeTightBelow;
    f.critical = f.free_pct && *f.free_pct < kFreeCriticalBelow;
    return f;
}

std::string load_cores(const Snapshot& s, const char* verdict) {
    return "Load " + fixed_text(s.load_1m, 0) + " on " + std::to_string(s.ncpu) +
           " cores: " + verdict;
}

// Uses 1024 MB to the GB with one decimal, so 1536 MB reads as 1.5.
std::string gb_text(std::uint64_t mb) { return fixed_text(static_cast<double>(mb) / 1024.0, 1); }

// MB of the processes that belong to a browser with many open tabs.
std::uint64_t browser_mb(const Snapshot& s, const BrowserTabs& tabs) {
    const std::string app = lower_ascii(tabs.app);
    // The view may point into app, so app has to stay a named local for as long as word is used.
    const std::string_view word = first_word(app);
    std::uint64_t mb = 0;
    for (const auto& p : s.processes) {
        const std::string name = lower_ascii(p.name);
        // Matching is by substring after lowercasing both sides, so any process whose name
        // contains the app's first word counts, even one from another program. The single
        // condition adds a process once even when both tests hit.
        if (name.find(app) != std::string::npos || name.find(word) != std::string::npos) mb += p.mb;
    }
    return mb;
}

}  // namespace

// Uses two rule sets, depending on whether the kernel reported a pressure level. With 30% free,
// full swap and normal load, the result is Critical without a kernel level but only Warn with
// kernel level 1, because swap does not raise a tight system to Critical there.
Level judge_level(const Snapshot& s, const Thresholds& t) {
    const Figures f = figures(s);
    const bool stall = f.per_core >= t.load_crit_per_core;
    const bool swap_full = f.swap_pct >= t.swap_crit_pct;
    if (!f.kernel_level) {
        if (f.critical) return Level::Critical;
        // The conditional binds looser than ||, so either a stall or full swap makes this
        // Critical.
        if (f.tight) return stall || swap_full ? Level::Critical : Level::Warn;
        if (stall) return Level::Critical;
        if (swap_full || f.per_core >= t.load_warn_per_core) return Level::Warn;
        return Level::Ok;
    }
    const std::uint8_t kernel = *f.kernel_level;
    if (f.tight) return kernel >= 4 || f.critical || stall ? Level::Critical : Level::Warn;
    if (kernel >= 4 || stall) return Level::Critical;
    // Only exactly 2 warns by itself; other values below 4 leave the decision to swap and load.
    if (kernel == 2) return Level::Warn;
    if (!swap_full && f.per_core < t.load_warn_per_core) return Level::Ok;
    return Level::Warn;
}

// Picks one sentence by testing the causes in order, so rearranging the branches changes which
// cause gets named. Percentages and loads are rounded to whole numbers for display, while the
// comparisons use the unrounded figures.
std::string headline(const Snapshot& s, const Thresholds& t, Level level) {
    const Figures f = figures(s);
    const std::string swap = fixed_text(f.swap_pct, 0);
    switch (level) {
        case Level::Ok:
            return "Memory healthy, swap " + swap + "%";
        case Level::Critical:
            // Low free memory is named only while swap is below its critical limit; past that, the
            // swap sentence takes over.
            if (f.tight && f.swap_pct < t.swap_crit_pct) {
                return "Memory pressure critical (" + std::to_string(*f.free_pct) +
                       "% free), system will freeze soon";
            }
            if (f.swap_pct >= t.swap_warn_pct)
                return "Swap " + swap + "% full, system will freeze soon";
            return load_cores(s, "your Mac is stalling");
        case Level::Warn:
            break;
    }
    const bool kernel_warning = f.kernel_level && *f.kernel_level == 2;
    const bool swap_or_kernel = f.swap_pct >= t.swap_crit_pct || kernel_warning;
    // With swap low and memory not known to be tight, load is the cause named. This also covers a
    // missing free percentage.
    if (f.swap_pct < t.swap_warn_pct && !f.tight) return load_cores(s, "apps will start to lag");
    if (f.free_pct && *f.free_pct >= kFreeCriticalBelow && *f.free_pct < kFreeTightBelow &&
        swap_or_kernel) {
        return "Memory is getting tight, " + std::to_string(*f.free_pct) + "% free";
    }
    // Plenty of free memory beside full swap or a kernel warning gets a calmer text, provided load
    // is below its warning limit.
    if (f.free_pct && *f.free_pct >= kFreeTightBelow && swap_or_kernel &&
        f.per_core < t.load_warn_per_core) {
        return "Your Mac is coping, " + gb_text(s.swap_used_mb) + " GB is parked on disk";
    }
    // Below 1% swap, the closing sentence would blame a figure that is practically zero, so the
    // free percentage is quoted instead. At 30% free and 12% swap, with no kernel warning and 12
    // under the critical limit, the closing sentence is used.
    if (f.tight && f.swap_pct < 1.0)
        return "Memory getting tight, only " + std::to_string(*f.free_pct) + "% free";
    return "Swap " + swap + "% full, memory getting tight";
}

// Reasons accumulate in a fixed order, each with its own test, so several can appear together. The
// RAM line is the exception and depends on the others having added nothing.
std::vector<std::string> reasons(const Snapshot& s, const Thresholds& t, Level level) {
    std::vector<std::string> out;
    if (level == Level::Ok) return out;
    const Figures f = figures(s);

    // A total of zero means there is no swap to describe, so the line is skipped whatever the
    // percentage says.
    if (s.swap_total_mb != 0 && f.swap_pct >= t.swap_warn_pct) {
        out.push_back(std::string("Swap ") +
                      (f.swap_pct >= t.swap_crit_pct ? "is nearly full" : "is filling up") + " (" +
                      gb_text(s.swap_used_mb) + " GB of " + gb_text(s.swap_total_mb) +
                      " GB). When it fills, macOS throws \"your system has run out of application "
                      "memory\" and "
                      "freezes.");
    }
    for (const auto& tabs : s.browser_tabs) {
        if (tabs.count <= kManyTabs) continue;
        const std::uint64_t mb = browser_mb(s, tabs);
        if (mb < kTabsReasonMinMb) continue;
        out.push_back(tabs.app + " has " + std::to_string(tabs.count) + " open tabs using ~" +
                      size_text(mb) + ". Close unused tabs before quitting the whole browser.");
    }
    // Critical is tested first because it implies tight; the else keeps one shortage from being
    // reported twice.
    if (f.critical) {
        out.push_back("System memory pressure is critical (only " + std::to_string(*f.free_pct) +
                      "% free). The kernel is aggressively reclaiming memory from running apps and "
                      "things will "
                      "start stalling.");
    } else if (f.tight) {
        out.push_back(
            "System memory pressure is elevated (only " + std::to_string(*f.free_pct) +
            "% free). There's not much headroom left before macOS starts leaning on swap harder.");
    }
    if (f.per_core >= t.load_warn_per_core) {
        out.push_back("Load average is " + fixed_text(s.load_1m, 0) + " on " +
                      std::to_string(s.ncpu) + " cores (" + fixed_text(f.per_core, 0) +
                      " per core): that many threads are queued for CPU or blocked on memory, "
                      "which is what a "
                      "hang feels like.");
    }
    if (s.compressed_mb && *s.compressed_mb >= kCompressorLimitMb) {
        out.push_back("The memory compressor holds " + size_text(*s.compressed_mb) +
                      " of RAM, so the kernel spends CPU squeezing pages instead of running apps.");
    }
    if (s.pageins && *s.pageins > kPageinsLimit) {
        out.push_back(
            "Heavy page-in activity means the system is constantly shuffling memory to disk "
            "(thrashing), which is "
            "why it feels slow.");
    }
    // A fallback for a raised level that nothing above explained. The zero check protects the
    // division; 15000 MB of 16000 MB is 93.75%, which passes the 90% limit.
    if (out.empty() && s.ram_total_mb != 0) {
        const double used_pct =
            static_cast<double>(s.ram_used_mb) / static_cast<double>(s.ram_total_mb) * 100.0;
        if (used_pct >= kRamLimitPct) {
            out.push_back("RAM is at " + fixed_text(used_pct, 0) + "% (" +
                          std::to_string(s.ram_used_mb) + " MB of " +
                          std::to_string(s.ram_total_mb) +
                          " MB) with almost nothing left to give running apps.");
        }
    }
    return out;
}

const char* level_name(Level level) {
    return level == Level::Critical ? "Critical" : level == Level::Warn ? "Warn" : "Ok";
}

const char* level_report_name(Level level) {
    return level == Level::Critical ? "CRITICAL" : level == Level::Warn ? "WARN" : "OK";
}

}  // namespace tarnwick
