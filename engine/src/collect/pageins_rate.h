#pragma once

// Page-ins as a rate. The kernel's page-in counter grows from boot, so on a machine that has been
// up long enough any fixed limit on the counter itself is passed whether or not it thrashes now.
// The judgement therefore reads the page-ins of the recent past: the difference to an earlier
// reading, scaled to ten minutes (the limit of 500 000 page-ins holds for ten minutes, about 833
// page-ins a second). Readings are taken on a clock that starts at boot and runs through sleep,
// so readings of different processes compare, and a restart (clock or counter going back) is
// never mistaken for a rate. The daemon keeps its last reading in memory; one-shot runs keep it
// in a small file in the user's runtime folder.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model.h"

namespace tarnwick {

// One reading of the cumulative page-in counter.
struct PageinsReading {
    std::uint64_t count = 0;
    std::uint64_t at_ms = 0;  // milliseconds on the boot clock
    friend bool operator==(const PageinsReading&, const PageinsReading&) = default;
};

inline constexpr std::uint64_t k_pageins_window_ms = 10 * 60 * 1000;  // the scale, and the oldest
                                                                      // reading used
inline constexpr std::uint64_t k_pageins_shortest_ms = 1000;          // shorter gaps are noise
inline constexpr std::uint64_t k_pageins_renew_ms = 60 * 1000;        // a kept reading's life

// The page-ins between `earlier` and `now` scaled to ten minutes; nullopt without an earlier
// reading, when it is older than ten minutes or less than a second old, or when the clock or
// the counter went back (a restart in between).
std::optional<std::uint64_t> recent_pageins(const std::optional<PageinsReading>& earlier,
                                            const PageinsReading& now);

// Where the last reading is kept between checks.
class PageinsMemory {
public:
    virtual ~PageinsMemory() = default;
    // The kept reading; nullopt when there is none or it cannot be read.
    virtual std::optional<PageinsReading> recall() = 0;
    // Keeps `reading` for later checks; failures are silent (the rate then takes no part).
    virtual void keep(const PageinsReading& reading) = 0;
};

// The daemon's memory: kept for the life of the process.
class PageinsInProcess : public PageinsMemory {
public:
    std::optional<PageinsReading> recall() override { return kept_; }
    void keep(const PageinsReading& reading) override { kept_ = reading; }

private:
    std::optional<PageinsReading> kept_;
};

// A one-shot run's memory: the file "pageins" in `folder` (created private to the user when
// missing), holding "<count> <at_ms>\n", replaced atomically. An empty folder keeps nothing.
class PageinsFile : public PageinsMemory {
public:
    explicit PageinsFile(std::string folder) : folder_(std::move(folder)) {}
    std::optional<PageinsReading> recall() override;
    void keep(const PageinsReading& reading) override;

private:
    std::string folder_;
};

// "<count> <at_ms>" (a final newline allowed); nullopt for anything else.
std::optional<PageinsReading> parse_pageins_reading(std::string_view text);

// Sets `s.recent_pageins` from the kept reading and the snapshot's counter read at `now_ms`,
// and keeps the new reading when the kept one is unusable or a minute old, so the rate always
// spans a good part of a minute once a minute has passed. Without a counter nothing changes.
void note_pageins(Snapshot& s, PageinsMemory& memory, std::uint64_t now_ms);

}  // namespace tarnwick
