/*
 * Turns a systemd calendar expression into an English phrase by taking its space-separated fields
 * from the left: an optional weekday field, an optional date field, then one required time field.
 * Each parsing helper returns nullopt for a form it does not word, and worded() passes that on at
 * once, so no half-translated phrase comes out. calendarWords() then falls back to the original
 * text. It is all string work on the arguments, with no shared state.
 */
#include "jobs/calendar_words.h"

#include <array>
#include <charconv>
#include <optional>
#include <vector>

namespace tarnwick {

namespace {

// Both arrays start with Monday at index 0, and weekday() needs them in the same order because one
// index serves both.
constexpr std::array<std::string_view, 7> kDayShort = {"mon", "tue", "wed", "thu",
                                                       "fri", "sat", "sun"};
constexpr std::array<std::string_view, 7> kDayName = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                      "Friday", "Saturday", "Sunday"};

// Empty pieces are kept: "6,,18" gives "6", "" and "18", and empty text gives one empty piece, so
// the result has at least one element. The pieces are views into `text` and must not outlive it.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> out;
    while (true) {
        const auto at = text.find(separator);
        out.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return out;
        text.remove_prefix(at + 1);
    }
}

std::optional<int> number(std::string_view text, int low, int high) {
    int value = 0;
    if (text.empty() || text.size() > 2) return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars succeeds on "9a" by stopping after the 9, so the comparison with the end is what
    // rejects trailing characters.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (value < low || value > high) return std::nullopt;
    return value;
}

// "Mon" or "monday" (any case) as 0..6.
std::optional<int> weekday(std::string_view text) {
    std::string lower;
    for (char c : text) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    for (std::size_t i = 0; i < kDayShort.size(); ++i) {
        std::string full(kDayName[i]);
        // Only the first letter of a kDayName entry is a capital, so lowering that one is enough
        // to compare with `lower`.
        full[0] = static_cast<char>(full[0] - 'A' + 'a');
        if (lower == kDayShort[i] || lower == full) return static_cast<int>(i);
    }
    return std::nullopt;
}

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += i + 1 == items.size() ? " and " : ", ";
        out += items[i];
    }
    return out;
}

// "Mon,Wed", "Mon..Fri", "Sat,Sun": "Monday and Wednesday", "Monday to Friday".
std::optional<std::string> weekdaysWords(std::string_view text) {
    std::vector<std::string> parts;
    // Single days and ranges may be mixed: "Mon..Wed,Sat" becomes "Monday to Wednesday and
    // Saturday". One unknown day rejects the whole field.
    for (std::string_view piece : split(text, ',')) {
        const auto range = piece.find("..");
        if (range == std::string_view::npos) {
            const auto day = weekday(piece);
            if (!day) return std::nullopt;
            parts.emplace_back(kDayName[static_cast<std::size_t>(*day)]);
        } else {
            const auto from = weekday(piece.substr(0, range));
            // Skips the two dots. For "Mon.." this leaves an empty text, which weekday() rejects.
            const auto to = weekday(piece.substr(range + 2));
            if (!from || !to) return std::nullopt;
            parts.push_back(std::string(kDayName[static_cast<std::size_t>(*from)]) + " to " +
                            std::string(kDayName[static_cast<std::size_t>(*to)]));
        }
    }
    return listed(parts);
}

// Works for 0 to 99 only, as value / 10 must be a single digit; the callers pass hours and minutes
// already checked by number().
std::string twoDigits(int value) {
    return std::string(1, static_cast<char>('0' + value / 10)) +
           static_cast<char>('0' + value % 10);
}

// "6,18:00", "09:30:00", "*:00": "at 06:00 and 18:00", "at 09:30", "every hour at :00".
std::optional<std::string> timeWords(std::string_view text) {
    const auto pieces = split(text, ':');
    if (pieces.size() < 2 || pieces.size() > 3) return std::nullopt;
    // The phrase has no place for seconds, so they are accepted only when zero: "09:30:15" is not
    // worded.
    if (pieces.size() == 3 && !(pieces[2] == "00" || pieces[2] == "0")) return std::nullopt;
    const auto minute = number(pieces[1], 0, 59);
    if (!minute) return std::nullopt;
    // Covers a lone "*" as the hour. In a list such as "*,6" the star reaches number() below and
    // fails there.
    if (pieces[0] == "*") return "every hour at :" + twoDigits(*minute);
    std::vector<std::string> times;
    // All hours share the one minute: "6,18:30" gives "at 06:30 and 18:30".
    for (std::string_view hourText : split(pieces[0], ',')) {
        const auto hour = number(hourText, 0, 23);
        if (!hour) return std::nullopt;
        times.push_back(twoDigits(*hour) + ":" + twoDigits(*minute));
    }
    return "at " + listed(times);
}

std::string ordinal(int day) {
    const int lastTwo = day % 100;
    const char* suffix = "th";
    // 11, 12 and 13 take "th" in spite of their last digit: 12 gives "12th", while 22 gives
    // "22nd".
    if (lastTwo < 11 || lastTwo > 13) {
        if (day % 10 == 1) suffix = "st";
        if (day % 10 == 2) suffix = "nd";
        if (day % 10 == 3) suffix = "rd";
    }
    return std::to_string(day) + suffix;
}

std::optional<std::string> worded(std::string_view expression) {
    if (expression == "minutely") return "every minute";
    if (expression == "hourly") return "every hour";
    if (expression == "daily") return "daily at 00:00";
    if (expression == "weekly") return "weekly on Monday at 00:00";
    if (expression == "monthly") return "monthly on the 1st at 00:00";
    if (expression == "yearly" || expression == "annually") return "yearly on January 1 at 00:00";

    std::vector<std::string_view> fields;
    for (std::string_view field : split(expression, ' ')) {
        // Repeated spaces produce empty pieces, which must not count as fields.
        if (!field.empty()) fields.push_back(field);
    }
    if (fields.empty() || fields.size() > 3) return std::nullopt;
    std::optional<std::string> days;
    // A weekday field is recognised by what it lacks: a date holds "-" and a time holds ":". Once
    // a field is taken for weekdays, a word that is no day ends the attempt.
    if (!fields.empty() && fields.front().find_first_of("-:*") == std::string_view::npos) {
        days = weekdaysWords(fields.front());
        if (!days) return std::nullopt;
        fields.erase(fields.begin());
    }
    std::string when = "daily";  // the date: every day unless it names one day of the month
    if (!fields.empty() && fields.front().find('-') != std::string_view::npos) {
        const auto date = split(fields.front(), '-');
        // Year and month must both be wildcards, so "*-*-15" is worded and "*-01-15" is not.
        if (date.size() != 3 || date[0] != "*" || date[1] != "*") return std::nullopt;
        if (date[2] != "*") {
            const auto day = number(date[2], 1, 31);
            if (!day) return std::nullopt;
            // systemd requires weekday and day of the month to match together, as in "Fri *-*-13",
            // which the phrases here do not express.
            if (days) return std::nullopt;
            when = "monthly on the " + ordinal(*day);
        }
        fields.erase(fields.begin());
    }
    if (fields.size() != 1) return std::nullopt;  // a time is needed; more fields are not worded
    const auto time = timeWords(fields.front());
    if (!time) return std::nullopt;
    // The comma separates a repeating time: "Mon *:30" gives "Monday, every hour at :30", while
    // "Mon 09:30" gives "Monday at 09:30".
    if (days) return *days + (time->starts_with("every") ? ", " : " ") + *time;
    // "daily" would add nothing to an hourly time, so "*-*-* *:00" gives just "every hour at :00".
    if (when == "daily" && time->starts_with("every")) return *time;
    return when + " " + *time;
}

}  // namespace

std::string calendarWords(std::string_view expression) {
    std::string_view trimmed = expression;
    while (!trimmed.empty() && trimmed.front() == ' ') trimmed.remove_prefix(1);
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
    if (auto words = worded(trimmed)) return *words;
    // Uses the untrimmed argument, so an expression that is not worded keeps its outer spaces.
    return std::string(expression);
}

}  // namespace tarnwick
