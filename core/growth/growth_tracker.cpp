/*
 * Turns periodic memory figures per group into verdicts about steady growth. Recording appends to
 * a group's history, trims it to the window and forgets groups that have been gone too long.
 * Asking for the growing groups fits a line to the recent samples afresh, so the samples and the
 * miss counts are the only state carried between calls. Ages are measured against the time the
 * caller passes in, so recording and asking need the same clock.
 */
#include "growth/growth_tracker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace tarnwick {

namespace {

// Exact for any two representable times; a difference beyond the clock's range is infinite
// rather than an overflow (stored announcement dates may be anything).
double secondsBetween(WallTime from, WallTime to) {
    WallClock::rep difference = 0;
    if (__builtin_sub_overflow(to.time_since_epoch().count(), from.time_since_epoch().count(),
                               &difference)) {
        // A date far in the future thus gets an age of minus infinity, one far in the past plus
        // infinity.
        return to > from ? HUGE_VAL : -HUGE_VAL;
    }
    return std::chrono::duration<double>(WallClock::duration(difference)).count();
}

// The least-squares fit of one history, when it passes every test.
std::optional<GrowthReading> fit(const std::string& id, std::vector<GrowthTracker::Sample> samples,
                                 double minSpanSeconds, double minDeltaMB, double minR2) {
    // The span below relies on the first and last samples being the earliest and latest, even if
    // the clock was set back between recordings.
    std::stable_sort(samples.begin(), samples.end(),
                     [](const auto& a, const auto& b) { return a.date < b.date; });
    if (samples.size() < 2) return std::nullopt;
    const double span = secondsBetween(samples.front().date, samples.back().date);
    // Written as a negation so that NaN is rejected too; the tests below do the same.
    if (!(span >= minSpanSeconds)) return std::nullopt;

    const auto n = static_cast<double>(samples.size());
    double meanX = 0, meanY = 0;
    for (const auto& s : samples) {
        meanX += secondsBetween(samples.front().date, s.date);
        meanY += s.value;
    }
    meanX /= n;
    meanY /= n;
    double sxy = 0, sxx = 0, syy = 0;
    for (const auto& s : samples) {
        const double dx = secondsBetween(samples.front().date, s.date) - meanX;
        const double dy = s.value - meanY;
        sxy += dx * dy;
        sxx += dx * dx;
        syy += dy * dy;
    }
    // Samples that all share one time would make the slope a division by zero.
    if (!(sxx > 0)) return std::nullopt;
    const double slope = sxy / sxx;  // MB per second
    // Growth is read off the fitted line, not last value minus first, so one noisy end point does
    // not decide it: 2 MB per second over 300 s is 600 MB.
    const double growth = span * slope;
    // The fit's rounding must not miss growth of exactly the threshold (500 * k / k can come
    // out a few units in the last place below 500): compare with a tolerance far below a byte.
    const double tolerance = 1e-9 * std::max(1.0, std::abs(minDeltaMB));
    if (!(slope > 0) || !(growth + tolerance >= minDeltaMB) || !(syy > 0)) return std::nullopt;
    double residual = 0;
    for (const auto& s : samples) {
        const double x = secondsBetween(samples.front().date, s.date);
        const double e = s.value - (meanY + slope * (x - meanX));
        residual += e * e;
    }
    // The share of the variation that the line explains: a residual of 10 against a total of 100
    // gives 0.9, and a perfect line gives 1.
    const double r2 = 1 - residual / syy;
    if (!(r2 >= minR2)) return std::nullopt;
    return GrowthReading{id, growth, span / 60, slope * 60};
}

}  // namespace

GrowthTracker::GrowthTracker(double windowSeconds, double minSpanSeconds, double minDeltaMB,
                             double minR2)
    : windowSeconds_(windowSeconds),
      minSpanSeconds_(minSpanSeconds),
      minDeltaMB_(minDeltaMB),
      minR2_(minR2) {}

void GrowthTracker::record(const std::map<std::string, double>& mbById, WallTime now) {
    for (auto& [id, history] : histories_) {
        // Only known groups collect misses; the loop below sets the count back to 0 for those
        // present.
        if (!mbById.contains(id)) ++history.misses;
    }
    for (const auto& [id, value] : mbById) {
        History& history = histories_[id];
        auto& samples = history.samples;
        // A value below half the last one means the group restarted or was mostly closed.
        if (!samples.empty() && value < samples.back().value / 2) samples.clear();
        // Added after a possible reset, so a drop from 800 to 399 leaves 399 as the first sample
        // of a new history, while 400 continues the old one.
        samples.push_back({now, value});
        std::erase_if(
            samples, [&](const Sample& s) { return secondsBetween(s.date, now) > windowSeconds_; });
        history.misses = 0;
    }
    std::erase_if(histories_, [&](const auto& entry) {
        const History& h = entry.second;
        return h.misses > 0 && (h.samples.empty() ||
                                secondsBetween(h.samples.back().date, now) >= kForgetAfterSeconds);
    });
}

std::vector<GrowthReading> GrowthTracker::growing(WallTime now) const {
    std::vector<GrowthReading> readings;
    for (const auto& [id, history] : histories_) {
        // A group missing from the latest recording is not reported, though its samples wait for
        // its return.
        if (history.misses != 0) continue;
        std::vector<Sample> recent;
        for (const auto& s : history.samples) {
            // Trimmed again because time may have passed since the last recording.
            if (secondsBetween(s.date, now) <= windowSeconds_) recent.push_back(s);
        }
        if (auto reading = fit(id, std::move(recent), minSpanSeconds_, minDeltaMB_, minR2_)) {
            readings.push_back(std::move(*reading));
        }
    }
    std::stable_sort(readings.begin(), readings.end(),
                     [](const auto& a, const auto& b) { return a.mbPerMinute > b.mbPerMinute; });
    return readings;
}

std::string GrowthTracker::describe(const GrowthReading& reading) {
    char growth[64];
    if (reading.deltaMB >= 1024) {
        std::snprintf(growth, sizeof growth, "%.1f GB", reading.deltaMB / 1024);
    } else {
        std::snprintf(growth, sizeof growth, "%.0f MB", reading.deltaMB);
    }
    char minutes[64];
    // Whole minutes, halves away from zero; + 0.0 turns a rounded -0 into 0.
    std::snprintf(minutes, sizeof minutes, "%.0f", std::round(reading.minutes) + 0.0);
    return std::string("grew ") + growth + " in " + minutes + " min";
}

bool GrowthTracker::shouldNotify(const std::string& id, WallTime now,
                                 const std::map<std::string, WallTime>& lastNotifiedAt,
                                 double cooldownSeconds) {
    const auto it = lastNotifiedAt.find(id);
    if (it == lastNotifiedAt.end()) return true;
    // An announcement dated in the future has a negative age, so with a positive cooldown the
    // group stays quiet.
    return secondsBetween(it->second, now) >= cooldownSeconds;
}

}  // namespace tarnwick
