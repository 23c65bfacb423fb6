/*
 * Lays out an Advice as plain text in one string. Text taken from the advice goes through
 * printable piece by piece, so the newlines that shape the report are added here, outside those
 * calls.
 */
#include "output/report.h"

#include "advise/level.h"
#include "common/text.h"

namespace tarnwick {

namespace {

// Each detail line under its action, indented to line up past "  1. ".
void append_detail(std::string& out, const std::string& detail) {
    std::size_t start = 0;
    for (;;) {
        // Splitting comes before printable so that each line gets its own indent. "a\r\nb" gives
        // the lines "a" and "b"; text ending in a newline, or empty text, still gives a final line
        // holding only the indent.
        const std::size_t nl = detail.find('\n', start);
        std::string line =
            detail.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out += "       " + printable(line) + "\n";
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
}

}  // namespace

std::string text_report(const Advice& advice) {
    std::string out = std::string("[") + level_report_name(advice.level) + "] " +
                      printable(advice.headline) + "\n";
    if (!advice.reasons.empty()) {
        out += "\n";
        for (const auto& r : advice.reasons) out += "  - " + printable(r) + "\n";
    }
    if (!advice.breakdown.empty()) {
        out += "\nWhat's using memory:\n";
        // The two escaped bytes are the UTF-8 form of a middle dot.
        for (const auto& line : advice.breakdown) out += "  \xC2\xB7 " + printable(line) + "\n";
    }
    if (!advice.actions.empty()) {
        out += "\nDo this:\n";
        std::size_t number = 1;
        for (const auto& a : advice.actions) {
            // Numbering starts at 1 and follows the order of advice.actions.
            out += "  " + std::to_string(number++) + ". [" +
                   (a.kind == ActionKind::Guide ? "guide" : "quit") + "] " + printable(a.label) +
                   " (~" + std::to_string(a.reclaim_mb) + " MB)\n";
            if (a.detail) append_detail(out, *a.detail);
        }
    }
    return out;
}

}  // namespace tarnwick
