/*
 * Writes a stretch of recorded history as a table, one row per point within the bounds. The
 * history picture supplies the order of the groups, which becomes the order of the columns; each
 * point's values are then summed into a reused row of cells through a map from group index to
 * column. Text goes through one quoting helper, and numbers are written bare.
 */
#include "history/history_csv.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include "history/history_picture.h"

namespace tarnwick {

namespace {

std::string utcText(HistorySeconds t) {
    const auto time = static_cast<std::time_t>(t);
    std::tm tm{};
    ::gmtime_r(&time, &tm);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

std::string number(double value) {
    // NaN and infinity become an empty cell, the same as a missing optional figure.
    if (!std::isfinite(value)) return "";
    char text[64];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

std::string optionalNumber(const std::optional<float>& value) {
    return value ? number(*value) : std::string();
}

}  // namespace

std::string csvTextCell(std::string_view text) {
    std::string out = "\"";
    // The apostrophe goes inside the quotes, because a spreadsheet strips those before it looks
    // for a formula: =1 becomes "'=1".
    if (!text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@' ||
                          text[0] == '\t' || text[0] == '\r')) {
        out += '\'';
    }
    for (char c : text) {
        // A quote inside the text is doubled, so a"b is written as "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string historyCsv(const HistoryRange& range, HistorySeconds from, HistorySeconds to,
                       const std::function<std::string(HistorySeconds)>& localTime) {
    // The groups in the order of the picture's layers: largest mean first, everything else last.
    const HistoryPicture plan = historyPicture(range, from, to, 1, range.groups.size());
    std::vector<std::uint32_t> columnOfGroup(range.groups.size(), 0);
    std::vector<std::string> names;
    std::vector<std::string> keys;
    for (const auto& layer : plan.layers) {
        // The compressor is not a group, and its figure has the fixed column compressed_mb.
        if (layer.role == HistoryLayer::Role::compressor) continue;
        keys.push_back(layer.key);
        names.push_back(layer.name);
    }
    for (std::uint32_t g = 0; g < range.groups.size(); ++g) {
        // A key without a layer gets keys.size(), one past the last column, which the bounds check
        // in the row loop skips.
        const auto at = std::find(keys.begin(), keys.end(), range.groups[g].key);
        columnOfGroup[g] = static_cast<std::uint32_t>(at - keys.begin());
    }

    std::string out =
        "\"time_utc\",\"local_time\",\"span_seconds\",\"ram_used_mb\",\"ram_used_max_mb\","
        "\"ram_total_mb\",\"swap_used_mb\",\"swap_used_max_mb\",\"swap_total_mb\","
        "\"compressed_mb\",\"pressure_free_pct\",\"load_1m\",\"level\"";
    for (const auto& name : names) out += "," + csvTextCell(name + " (MB)");
    out += "\r\n";

    std::vector<double> cells(keys.size());
    for (std::size_t i = 0; i < range.points.size(); ++i) {
        const HistoryPoint& p = range.points[i];
        if (p.at < from || p.at > to) continue;
        // The cells are reused between rows; without clearing, a group absent from this point
        // would inherit earlier amounts instead of 0.
        std::fill(cells.begin(), cells.end(), 0.0);
        const auto [begin, end] = range.valuesOf(i);
        for (const HistoryValue* v = begin; v != end; ++v) {
            const auto column = columnOfGroup[v->group];
            if (column < cells.size()) cells[column] += v->mb;
        }
        out += csvTextCell(utcText(p.at)) + "," + csvTextCell(localTime(p.at)) + "," +
               std::to_string(p.spanSeconds) + "," + number(p.ramUsedMB) + "," +
               number(p.ramUsedMaxMB) + "," + number(p.ramTotalMB) + "," + number(p.swapUsedMB) +
               "," + number(p.swapUsedMaxMB) + "," + number(p.swapTotalMB) + "," +
               number(p.compressedMB) + "," + optionalNumber(p.pressureFreePct) + "," +
               optionalNumber(p.load1m) + "," + csvTextCell(storedName(p.level));
        for (double mb : cells) out += "," + number(mb);
        out += "\r\n";
    }
    return out;
}

}  // namespace tarnwick
