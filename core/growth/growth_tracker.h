#pragma once

#include <map>
#include <string>
#include <vector>

#include "common/reference_date.h"

namespace tarnwick {

// A consumer group whose memory has been climbing steadily: a likely leak.
struct GrowthReading {
    std::string id;      // the group id
    double deltaMB = 0;  // growth over the fitted span
    double minutes = 0;  // the span
    double mbPerMinute = 0;

    friend bool operator==(const GrowthReading&, const GrowthReading&) = default;
};

// Keeps a short memory history per group id and reports the groups whose least-squares line
// over the window rises fast enough, far enough and cleanly enough. Memory only; the caller
// passes the time of every call. Everything is reckoned in real time between the samples, never
// in recordings, so the verdicts stay the same when recordings come every 5 s or every 60 s.
class GrowthTracker {
public:
    struct Sample {
        WallTime date;
        double value = 0;  // MB
        friend bool operator==(const Sample&, const Sample&) = default;
    };
    struct History {
        std::vector<Sample> samples;  // in recording order
        int misses = 0;               // consecutive recordings without this id
        friend bool operator==(const History&, const History&) = default;
    };

    // A group absent from the recordings for this long is forgotten: twelve recordings at the
    // five-second refresh, and the same real time whatever the cadence, so that a group that
    // went away for a minute starts over at a slow cadence too.
    static constexpr double kForgetAfterSeconds = 60;

    GrowthTracker(double windowSeconds, double minSpanSeconds, double minDeltaMB, double minR2);

    // One recording: MB per group id at `now`.
    void record(const std::map<std::string, double>& mbById, WallTime now);
    // The groups growing now, fastest first.
    std::vector<GrowthReading> growing(WallTime now) const;

    // "grew 600 MB in 5 min", "grew 1.5 GB in 30 min".
    static std::string describe(const GrowthReading& reading);
    // True when the id was never announced, or its last announcement is at least `cooldownSeconds`
    // old.
    static bool shouldNotify(const std::string& id, WallTime now,
                             const std::map<std::string, WallTime>& lastNotifiedAt,
                             double cooldownSeconds);

    const std::map<std::string, History>& histories() const { return histories_; }
    double windowSeconds() const { return windowSeconds_; }
    double minSpanSeconds() const { return minSpanSeconds_; }
    double minDeltaMB() const { return minDeltaMB_; }
    double minR2() const { return minR2_; }

private:
    double windowSeconds_;
    double minSpanSeconds_;
    double minDeltaMB_;
    double minR2_;
    std::map<std::string, History> histories_;
};

}  // namespace tarnwick
