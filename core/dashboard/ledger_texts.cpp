/*
 * Formats the stall ledger's numbers and incidents as short texts, each function working from its
 * arguments alone.
 */
#include "dashboard/ledger_texts.h"

#include <cmath>
#include <cstdio>

namespace tarnwick::LedgerTexts {

namespace {

std::string formatted(const char* format, double value) {
    char buffer[64];
    // The size argument bounds the write, so a huge value is cut at 63 characters instead of
    // running past the buffer.
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

}  // namespace

std::string duration(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    // Truncating first matters because %.0f rounds: 59.7 would otherwise read "60 sec", and 119
    // seconds "2 min" instead of "1 min".
    if (seconds < 60) return formatted("%.0f", std::trunc(seconds)) + " sec";
    return formatted("%.0f", std::trunc(seconds / 60)) + " min";
}

std::string freedGB(double megabytes) { return formatted("%.1f GB", megabytes / 1024.0); }

std::string medianRecovery(const std::optional<double>& seconds) {
    return seconds ? duration(*seconds) : "In progress";
}

std::string recovery(const StallIncident& incident) {
    const auto seconds = incident.recoverySeconds();
    return seconds ? duration(*seconds) : "Open";
}

std::string peakSwap(double percent) { return formatted("%.0f%% swap", percent); }

std::string closedText(const StallIncident& incident) {
    std::string text;
    for (const auto& action : incident.actions) {
        if (!text.empty()) text += ", ";
        text += action.label;
    }
    return text.empty() ? "No action taken" : text;
}

}  // namespace tarnwick::LedgerTexts
