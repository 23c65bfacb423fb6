#pragma once

#include <functional>
#include <string>

#include "history/history_types.h"

namespace tarnwick {

// The stretches the history page offers.
enum class HistorySpan { hour, day, month };

HistorySeconds historySpanSeconds(HistorySpan span);

// Local clock texts, handed in so that the sentence is the same in every time zone under test.
struct HistoryClock {
    std::function<std::string(HistorySeconds)> time;  // "14:02"
    std::function<std::string(HistorySeconds)> day;   // "3 May"
    std::function<bool(HistorySeconds, HistorySeconds)> sameDay;
};

// A duration in words: "under a minute", "1 minute", "12 minutes", "2 hours", "2.5 hours",
// "3 days".
std::string durationWords(double seconds);

// The sentence that tells what the picture shows, for people who cannot see it: "Over the last
// hour memory use rose from 9.1 GB to 12.4 GB. Google Chrome grew most, by 2.1 GB. One stall,
// 3 minutes, at 14:02." The stretch is the `span` up to `now`.
std::string historySummary(const HistoryRange& range, HistorySpan span, HistorySeconds now,
                           const HistoryClock& clock);

// The values at one stored row, for the cursor: "Used 12.4 GB of 16.0 GB · on disk 1.2 GB ·
// Google Chrome 5.1 GB · Slack 1.1 GB · …", the `groups` largest groups at that moment and
// `highlighted` (a group's key) whatever its size, everything else last.
std::string historyMomentText(const HistoryRange& range, std::size_t index, std::size_t groups,
                              const std::string& highlighted = {});

}  // namespace tarnwick
