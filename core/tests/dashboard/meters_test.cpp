/*
 * Checks the four dashboard meters, from a machine snapshot and thresholds to the value, stress,
 * marks, trend, arrow and colour tone. Stress and marks share one scale per meter, with higher
 * meaning worse, so free memory is turned round into used memory first. The trend is the change of
 * that same stress between two readings in the history, and the arrow is read from the trend.
 */
#include <gtest/gtest.h>

#include "dashboard/meters.h"

namespace tarnwick {
namespace {

EngineSnapshot machine() {
    EngineSnapshot s;
    s.ram_total_mb = 16384;
    s.ram_used_mb = 12000;
    s.swap_used_mb = 3072;
    s.swap_pct = 60;
    s.pressure_free_pct = 20;
    s.compressed_mb = 4505.6;  // 4.4 GB
    s.load_1m = 8;
    s.ncpu = 2;
    return s;
}

// Returns a reference into the given vector, so use it within the same expression when that vector
// is a temporary. A missing kind throws, which fails the test instead of reading past the end.
const Meter& meterOf(const std::vector<Meter>& meters, MeterKind kind) {
    for (const auto& m : meters)
        if (m.kind == kind) return m;
    throw std::logic_error("no such meter");
}

TEST(Meters, ValuesStressesAndMarksOnTheirScales) {
    const auto meters = Meters::build(machine(), EngineThresholds::fallback(), {}, kLinuxWords);
    ASSERT_EQ(meters.size(), 4u);
    struct Row {
        MeterKind kind;
        std::string title, value, note;
        double stress, warn;
        std::optional<double> crit;
    };
    // Memory left is 1 - 0.20 = 0.8. Swap shows its megabytes as the value but takes its stress
    // from the percentage. The compressor scale is 2.2 times its warning mark (4 GB gives 8.8),
    // and the CPU scale 1.6 times its critical mark (10 gives 16). The compressor has no critical
    // mark.
    const std::vector<Row> rows = {
        {MeterKind::memoryLeft, "Memory left", "20% free", "What Linux says it can still give apps",
         0.8, 0.65, 0.85},
        {MeterKind::spilledToDisk, "Spilled to disk", "3.0 GB",
         "Memory moved to disk because RAM is full", 0.6, 0.75, 0.85},
        {MeterKind::squeezed, "Squeezed", "4.4 GB", "Memory Linux compressed to make room",
         4.4 / 8.8, 1 / 2.2, std::nullopt},
        {MeterKind::cpuBusy, "CPU busy", "4.0 per core", "Things slow down past 10", 4.0 / 16,
         4.0 / 16, 10.0 / 16},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Meter& m = meters[i];
        SCOPED_TRACE(rows[i].title);
        EXPECT_EQ(m.kind, rows[i].kind);
        EXPECT_EQ(m.title, rows[i].title);
        EXPECT_EQ(m.value, rows[i].value);
        EXPECT_EQ(m.note, rows[i].note);
        EXPECT_NEAR(m.stress, rows[i].stress, 1e-9);
        EXPECT_NEAR(m.warn, rows[i].warn, 1e-9);
        // Presence is compared first, so that a mark on one side alone fails instead of being
        // skipped by the check below.
        EXPECT_EQ(m.crit.has_value(), rows[i].crit.has_value());
        if (m.crit && rows[i].crit) {
            EXPECT_NEAR(*m.crit, *rows[i].crit, 1e-9);
        }
        EXPECT_FALSE(m.trend) << "no history, no trend";
    }
    EXPECT_EQ(Meters::build(machine(), {}, {}, kMacOSWords)[0].note,
              "What macOS says it can still give apps");
}

TEST(Meters, MissingFiguresReadAsRelaxed) {
    EngineSnapshot s = machine();
    s.pressure_free_pct.reset();
    s.compressed_mb.reset();
    s.ncpu.reset();
    const auto meters = Meters::build(s, EngineThresholds::fallback(), {});
    EXPECT_EQ(meterOf(meters, MeterKind::memoryLeft).value, "100% free");
    EXPECT_EQ(meterOf(meters, MeterKind::memoryLeft).stress, 0);
    EXPECT_EQ(meterOf(meters, MeterKind::squeezed).value, "0.0 GB");
    EXPECT_EQ(meterOf(meters, MeterKind::cpuBusy).value, "0.0 per core");
    // Zero cores are treated like an unknown number; dividing 3 by 0 would give infinity.
    s.ncpu = 0;
    s.load_1m = 3;
    EXPECT_EQ(meterOf(Meters::build(s, {}, {}), MeterKind::cpuBusy).value, "0.0 per core");

    // A zero scale in foreign thresholds draws an empty meter instead of an infinite one.
    EngineThresholds zero;
    // Both scales are multiples of these thresholds, so zero here means a zero divisor.
    zero.compressor_warn_mb = 0;
    zero.load_crit_per_core = 0;
    const auto flat = Meters::build(machine(), zero, {});
    EXPECT_EQ(meterOf(flat, MeterKind::squeezed).stress, 0);
    EXPECT_EQ(meterOf(flat, MeterKind::cpuBusy).stress, 0);
}

TEST(Meters, TrendsCompareWithTwelveReadingsBefore) {
    auto reading = [](double swapPct, std::optional<double> freePct) {
        MeterReading r;
        r.swapPct = swapPct;
        r.pressureFreePct = freePct;
        return r;
    };
    // Swap climbs by step per reading while free memory stays at 50, so the swap trend alone
    // depends on the arguments.
    auto series = [&](std::size_t n, double from, double step) {
        std::vector<MeterReading> out;
        for (std::size_t i = 0; i < n; ++i) out.push_back(reading(from + step * i, 50));
        return out;
    };
    const EngineThresholds t;
    struct Row {
        std::string name;
        std::vector<MeterReading> history;
        MeterKind kind;
        std::optional<double> trend;
    };
    // With five readings the first one is the comparison point, so clearing its figure leaves
    // nothing to compare with.
    std::vector<MeterReading> gap = series(5, 10, 0);
    gap.front().pressureFreePct.reset();
    // At least four readings are needed. The last is compared with the one twelve before it, or
    // with the first if there are fewer: 10 to 40 percent gives 0.30, and in twenty readings 19
    // against 7 gives 0.12. An unchanged figure is a trend of 0.0, which is not the same as no
    // trend.
    const std::vector<Row> rows = {
        {"three readings give none", series(3, 10, 10), MeterKind::spilledToDisk, std::nullopt},
        {"four readings compare with the first", series(4, 10, 10), MeterKind::spilledToDisk, 0.30},
        {"thirteen compare last with first", series(13, 0, 1), MeterKind::spilledToDisk, 0.12},
        {"twenty compare with twelve before", series(20, 0, 1), MeterKind::spilledToDisk, 0.12},
        {"a figure missing in the older reading", gap, MeterKind::memoryLeft, std::nullopt},
        {"present in both", series(5, 10, 0), MeterKind::memoryLeft, 0.0},
        {"load absent everywhere", series(5, 10, 0), MeterKind::cpuBusy, std::nullopt},
    };
    for (const auto& row : rows) {
        const auto got = Meters::trend(row.kind, row.history, t);
        ASSERT_EQ(got.has_value(), row.trend.has_value()) << row.name;
        if (got) {
            EXPECT_NEAR(*got, *row.trend, 1e-9) << row.name;
        }
    }
}

TEST(Meters, ArrowsTonesAndFill) {
    // Changes up to and including 0.02 either way count as noise and show no arrow.
    const std::vector<std::pair<std::optional<double>, TrendArrow>> arrows = {
        {std::nullopt, TrendArrow::none}, {0.02, TrendArrow::none},   {-0.02, TrendArrow::none},
        {0.0201, TrendArrow::worse},      {-0.5, TrendArrow::better},
    };
    for (const auto& [trend, arrow] : arrows) EXPECT_EQ(Meters::arrow(trend), arrow);

    auto meter = [](double stress, double warn, std::optional<double> crit) {
        Meter m;
        m.stress = stress;
        m.warn = warn;
        m.crit = crit;
        return m;
    };
    // Reaching a mark is enough to change the tone. Without a critical mark the tone stops at
    // caution, however high the stress.
    const std::vector<std::pair<Meter, MeterTone>> tones = {
        {meter(0.1, 0.5, 0.8), MeterTone::calm},
        {meter(0.5, 0.5, 0.8), MeterTone::caution},
        {meter(0.8, 0.5, 0.8), MeterTone::close},
        {meter(3.0, 0.5, std::nullopt), MeterTone::caution},
    };
    for (const auto& [m, tone] : tones) EXPECT_EQ(Meters::tone(m), tone) << m.stress;

    // Stress may run past its scale, so the drawn share is clamped to the range 0 to 1.
    EXPECT_EQ(Meters::fillFraction(1.4), 1.0);
    EXPECT_EQ(Meters::fillFraction(0.25), 0.25);
    EXPECT_EQ(Meters::fillFraction(0), 0);
    EXPECT_EQ(Meters::fillFraction(-1), 0);
}

}  // namespace
}  // namespace tarnwick
