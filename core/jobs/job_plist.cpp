/*
 * Turns the bytes of a launchd property list into a JobDefinition, using libplist for the parsing.
 * read checks the shape of the raw bytes, parses them, and fetches each key through small helpers
 * that return nullopt for a missing node or one of the wrong type. A malformed optional key
 * therefore costs its own field, while a missing label or program rejects the file. Nodes found by
 * lookup belong to the root and are valid until read returns, so values are copied out. Calendar
 * entries are stored as finished text.
 */
#include "jobs/job_plist.h"

#include "jobs/plist_shape.h"

#include <plist/plist.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace tarnwick {
namespace {

// Freeing the root frees the whole tree, so only the root may be put in a PlistHandle; a child
// held in one would be freed twice.
struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistHandle = std::unique_ptr<void, PlistFree>;

std::optional<std::string> stringValue(plist_t node) {
    // A lookup of a missing key gives null, so the null test must run before the type is asked
    // for.
    if (node == nullptr || plist_get_node_type(node) != PLIST_STRING) return std::nullopt;
    uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    if (text == nullptr) return std::string();
    // The text belongs to the node, so it is copied, with the length libplist reports instead of a
    // search for the terminator.
    return std::string(text, static_cast<size_t>(length));
}

// Keeps "not a boolean" apart from false, which the KeepAlive fallback in read relies on.
std::optional<bool> boolValue(plist_t node) {
    if (node == nullptr || plist_get_node_type(node) != PLIST_BOOLEAN) return std::nullopt;
    uint8_t value = 0;
    plist_get_bool_val(node, &value);
    return value != 0;
}

// Integers, and reals that hold a whole number; booleans are not numbers here.
std::optional<std::int64_t> wholeNumber(plist_t node) {
    if (node == nullptr) return std::nullopt;
    switch (plist_get_node_type(node)) {
        case PLIST_UINT: {
            uint64_t value = 0;
            plist_get_uint_val(node, &value);
            // Property lists store signed 64-bit integers; libplist hands back their bits.
            return static_cast<std::int64_t>(value);
        }
        case PLIST_REAL: {
            double value = 0;
            plist_get_real_val(node, &value);
            // 30.0 passes and becomes 30, 1.5 is refused, and so are NaN and the infinities.
            if (!std::isfinite(value) || std::trunc(value) != value) return std::nullopt;
            // Converting a double outside the range of int64_t is undefined, so the limits are
            // tested before the cast; 9.2e18 lies just under 2^63, about 9.223e18.
            if (value < -9.2e18 || value > 9.2e18) return std::nullopt;
            return static_cast<std::int64_t>(value);
        }
        default:
            return std::nullopt;
    }
}

// Calls `visit` with each element of an array, in order. The iterator walks the array once;
// fetching by index starts from the front every time in libplist 2.2 (16 s for 100 000 items).
template <class Visit>
void forEachItem(plist_t array, Visit visit) {
    plist_array_iter iter = nullptr;
    plist_array_new_iter(array, &iter);
    if (iter == nullptr) return;
    for (;;) {
        plist_t item = nullptr;
        plist_array_next_item(array, iter, &item);
        // A null item marks the end of the array, and `visit` returns false to stop early. Both
        // leave by break, so that the iterator, which the caller owns, is freed below.
        if (item == nullptr || !visit(item)) break;
    }
    std::free(iter);
}

// A list whose every element is a string; nullopt for anything else.
std::optional<std::vector<std::string>> stringList(plist_t node) {
    if (node == nullptr || plist_get_node_type(node) != PLIST_ARRAY) return std::nullopt;
    std::vector<std::string> out;
    out.reserve(plist_array_get_size(node));
    bool allStrings = true;
    forEachItem(node, [&](plist_t item) {
        auto text = stringValue(item);
        // The assignment also yields false, which ends the walk. One element that is not a string
        // discards the whole list, so callers never see arguments with a gap closed up.
        if (!text) return allStrings = false;
        out.push_back(std::move(*text));
        return true;
    });
    if (!allStrings) return std::nullopt;
    return out;
}

bool isNonEmptyDictionary(plist_t node) {
    return node != nullptr && plist_get_node_type(node) == PLIST_DICT &&
           plist_dict_get_size(node) > 0;
}

CalendarEntry calendarEntry(plist_t dict) {
    CalendarEntry entry;
    entry.weekday = wholeNumber(plist_dict_get_item(dict, "Weekday"));
    entry.month = wholeNumber(plist_dict_get_item(dict, "Month"));
    entry.day = wholeNumber(plist_dict_get_item(dict, "Day"));
    entry.hour = wholeNumber(plist_dict_get_item(dict, "Hour"));
    entry.minute = wholeNumber(plist_dict_get_item(dict, "Minute"));
    return entry;
}

// launchd accepts one dictionary or an array of them. Array items of another type are skipped, and
// the other entries keep their order.
std::vector<std::string> calendarTexts(plist_t node) {
    std::vector<std::string> out;
    if (node == nullptr) return out;
    if (plist_get_node_type(node) == PLIST_DICT) {
        out.push_back(JobPlist::formatCalendar(calendarEntry(node)));
    } else if (plist_get_node_type(node) == PLIST_ARRAY) {
        forEachItem(node, [&](plist_t item) {
            if (plist_get_node_type(item) == PLIST_DICT) {
                out.push_back(JobPlist::formatCalendar(calendarEntry(item)));
            }
            return true;
        });
    }
    return out;
}

// Pads 5 to "05". The buffer has room for any 64-bit value, at most 20 characters with its sign,
// so larger numbers are not cut.
std::string twoDigits(std::int64_t value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02lld", static_cast<long long>(value));
    return buffer;
}

}  // namespace

std::optional<JobDefinition> JobPlist::read(std::string_view bytes, std::string path,
                                            JobScope scope) {
    // Checked before libplist sees the bytes: it copies shared objects for every reference and
    // recurses through nesting, both without bound.
    if (bytes.empty() || plistShapeProblem(bytes)) return std::nullopt;
    plist_t raw = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &raw);
    // Takes ownership before the first check on the result, so every return below frees the tree.
    // After a failed parse `raw` is still null, and unique_ptr does not call its deleter for null.
    PlistHandle root(raw);
    if (raw == nullptr || plist_get_node_type(raw) != PLIST_DICT) return std::nullopt;

    JobDefinition job;
    auto label = stringValue(plist_dict_get_item(raw, "Label"));
    if (!label || label->empty()) return std::nullopt;
    job.label = std::move(*label);
    job.scope = scope;
    job.definitionPath = std::move(path);

    auto arguments = stringList(plist_dict_get_item(raw, "ProgramArguments"));
    if (arguments) job.arguments = std::move(*arguments);
    // Program takes precedence over the first argument, and it can also carry a job whose argument
    // list is missing or unusable.
    if (auto program = stringValue(plist_dict_get_item(raw, "Program"))) {
        job.program = std::move(*program);
    } else if (!job.arguments.empty()) {
        job.program = job.arguments.front();
    } else {
        return std::nullopt;
    }

    job.runAtLoad = boolValue(plist_dict_get_item(raw, "RunAtLoad")).value_or(false);
    plist_t keepAlive = plist_dict_get_item(raw, "KeepAlive");
    // KeepAlive may be a boolean or a dictionary of conditions. A boolean is taken as it is, a
    // dictionary with at least one condition counts as true, and a missing key or an empty
    // dictionary as false.
    job.keepAlive = boolValue(keepAlive).value_or(isNonEmptyDictionary(keepAlive));
    job.startIntervalSeconds = wholeNumber(plist_dict_get_item(raw, "StartInterval"));
    job.calendar = calendarTexts(plist_dict_get_item(raw, "StartCalendarInterval"));
    job.watchPaths =
        stringList(plist_dict_get_item(raw, "WatchPaths")).value_or(std::vector<std::string>{});
    // The presence of the key is enough here and for QueueDirectories, whereas StartOnMount is a
    // boolean whose false must not count.
    if (plist_dict_get_item(raw, "Sockets") != nullptr) job.onDemand.push_back("On connection");
    if (boolValue(plist_dict_get_item(raw, "StartOnMount")).value_or(false)) {
        job.onDemand.push_back("On disk mount");
    }
    if (plist_dict_get_item(raw, "QueueDirectories") != nullptr)
        job.onDemand.push_back("On queue files");
    job.stdoutPath = stringValue(plist_dict_get_item(raw, "StandardOutPath"));
    job.stderrPath = stringValue(plist_dict_get_item(raw, "StandardErrorPath"));
    return job;
}

std::string JobPlist::formatCalendar(const CalendarEntry& entry) {
    // launchd takes both 0 and 7 as Sunday, hence eight entries. The range test below guards the
    // index; a weekday of 9 is left out of the text.
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    std::vector<std::string> parts;
    if (entry.weekday && *entry.weekday >= 0 && *entry.weekday <= 7) {
        parts.emplace_back(kDays[*entry.weekday]);
    }
    if (entry.month && entry.day) {
        parts.push_back(std::to_string(*entry.month) + "/" + std::to_string(*entry.day));
    } else if (entry.day) {
        parts.push_back("day " + std::to_string(*entry.day));
    }
    if (entry.hour) {
        parts.push_back(twoDigits(*entry.hour) + ":" + twoDigits(entry.minute.value_or(0)));
    } else if (entry.minute) {
        parts.push_back("every hour at :" + twoDigits(*entry.minute));
    }
    // Also protects the call to front() below, which needs at least one part. Day 1, hour 6 and
    // minute 5 give "day 1" and "06:05", joined as "day 1 06:05".
    if (parts.empty()) return "On a schedule";
    std::string text = parts.front();
    for (size_t i = 1; i < parts.size(); ++i) text += " " + parts[i];
    return text;
}

std::string JobPlist::serviceTarget(const JobDefinition& job, std::uint32_t uid) {
    return launchdDomain(job.scope, uid) + "/" + job.label;
}

}  // namespace tarnwick
