/*
 * Turns the text of a systemd service unit, and of the timer, path and socket units beside it,
 * into one JobDefinition. UnitFile::parse flattens a text into section, key and value entries in
 * file order, and the lookups scan that list, so the order of assignments decides which value
 * wins. jobFromServiceUnit gives up early when the service has no command, then adds the schedule,
 * watched paths and connection start from its companions. It works only on the text passed in: no
 * file is opened and no state is kept between calls.
 */
#include "jobs/unit_file.h"

#include "jobs/calendar_words.h"

#include <array>
#include <cctype>
#include <limits>

#include "common/text_pieces.h"

namespace tarnwick {
namespace {

constexpr std::array<std::string_view, 5> kRestartingValues = {
    "always", "on-failure", "on-abnormal", "on-abort", "on-watchdog"};

bool isUnitSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A log file named by StandardOutput= or StandardError=, if the value names one.
std::optional<std::string> logFileOf(const std::optional<std::string>& value) {
    // "append:/var/log/a.log" gives "/var/log/a.log". A bare "file:" names nothing and gives
    // nullopt, as does a value of another form such as "journal".
    if (!value) return std::nullopt;
    for (std::string_view form : {"file:", "append:", "truncate:"}) {
        if (value->starts_with(form) && value->size() > form.size()) {
            return value->substr(form.size());
        }
    }
    return std::nullopt;
}

// Seconds per unit of a systemd time span; 0 for sub-second units.
std::optional<double> unitSeconds(std::string_view unit) {
    struct Unit {
        std::string_view name;
        double seconds;
    };
    // Names match case-sensitively: "m" is a minute, "M" a month. The empty name makes a bare
    // number count as seconds. A year is 365.25 days and a month a twelfth of it (31557600 / 12 =
    // 2629800). Sub-second units carry fractions, so "500ms 500ms" adds up to a whole second.
    static constexpr Unit kUnits[] = {{"", 1},
                                      {"s", 1},
                                      {"sec", 1},
                                      {"second", 1},
                                      {"seconds", 1},
                                      {"m", 60},
                                      {"min", 60},
                                      {"minute", 60},
                                      {"minutes", 60},
                                      {"h", 3600},
                                      {"hr", 3600},
                                      {"hour", 3600},
                                      {"hours", 3600},
                                      {"d", 86400},
                                      {"day", 86400},
                                      {"days", 86400},
                                      {"w", 604800},
                                      {"week", 604800},
                                      {"weeks", 604800},
                                      {"M", 2629800},
                                      {"month", 2629800},
                                      {"months", 2629800},
                                      {"y", 31557600},
                                      {"year", 31557600},
                                      {"years", 31557600},
                                      {"ms", 0.001},
                                      {"msec", 0.001},
                                      {"us", 1e-6},
                                      {"usec", 1e-6},
                                      {"\xC2\xB5s", 1e-6},
                                      {"ns", 1e-9},
                                      {"nsec", 1e-9}};
    for (const Unit& u : kUnits) {
        if (u.name == unit) return u.seconds;
    }
    return std::nullopt;
}

}  // namespace

UnitFile UnitFile::parse(std::string_view text) {
    UnitFile file;
    std::string section;
    std::string pending;  // a line continued with a trailing backslash
    for (std::string_view raw : splitLines(text)) {
        std::string_view line = trim(raw);
        if (pending.empty() && (line.empty() || line.front() == '#' || line.front() == ';')) {
            continue;
        }
        // A comment between continued lines is skipped without ending the continuation. An empty
        // line gets past this test and ends it.
        if (!pending.empty() && (line.starts_with('#') || line.starts_with(';'))) continue;
        // The line is already trimmed, so blanks after the backslash do not matter. The backslash
        // becomes a space, which keeps the words on either side apart.
        if (line.ends_with('\\')) {
            pending += std::string(line.substr(0, line.size() - 1));
            pending += ' ';
            continue;
        }
        std::string whole = pending + std::string(line);
        pending.clear();
        std::string_view entry = trim(whole);
        if (entry.starts_with('[') && entry.ends_with(']')) {
            section = std::string(entry.substr(1, entry.size() - 2));
            continue;
        }
        // The first '=' splits, so "Environment=A=B" has the value "A=B". Assignments before the
        // first section header are dropped.
        const size_t equals = entry.find('=');
        if (equals == std::string_view::npos || section.empty()) continue;
        std::string_view key = trim(entry.substr(0, equals));
        if (key.empty()) continue;
        file.entries_.push_back(
            {section, std::string(key), std::string(trim(entry.substr(equals + 1)))});
    }
    return file;
}

std::vector<std::string> UnitFile::values(std::string_view section, std::string_view key) const {
    std::vector<std::string> out;
    for (const Entry& e : entries_) {
        if (e.section != section || e.key != key) continue;
        if (e.value.empty()) {
            out.clear();
        } else {
            out.push_back(e.value);
        }
    }
    return out;
}

// An empty last assignment comes back as an empty string, not as nullopt. The uses below treat
// both alike: neither matches a restart value, parses as a time span or names a log file.
std::optional<std::string> UnitFile::value(std::string_view section, std::string_view key) const {
    std::optional<std::string> out;
    for (const Entry& e : entries_) {
        if (e.section == section && e.key == key) out = e.value;
    }
    return out;
}

std::vector<std::string> splitUnitCommandLine(std::string_view text) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isUnitSpace(text[i])) ++i;
        if (i >= text.size()) break;
        std::string word;
        char quote = 0;
        // Quotes may open inside a word and closing them does not end it: a "b c"d gives the words
        // a and b cd. An empty pair of quotes still gives an empty word.
        for (; i < text.size(); ++i) {
            const char c = text[i];
            // Tested before the quote state, so an escaped quote stays in the word inside quotes
            // too. A backslash at the very end has nothing to escape and is kept.
            if (c == '\\' && i + 1 < text.size()) {
                word += text[++i];
            } else if (quote != 0) {
                if (c == quote) {
                    quote = 0;
                } else {
                    word += c;
                }
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (isUnitSpace(c)) {
                break;
            } else {
                word += c;
            }
        }
        words.push_back(std::move(word));
    }
    return words;
}

// Adds up pairs of number and unit: "1h 30min" is 1 * 3600 + 30 * 60 = 5400. A digit ends the
// unit, so "1h30min" gives the same. The fraction is cut from the total at the end, so "500ms"
// gives 0.
std::optional<std::int64_t> parseTimeSpanSeconds(std::string_view text) {
    text = trim(text);
    if (text.empty()) return std::nullopt;
    double total = 0;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isUnitSpace(text[i])) ++i;
        if (i >= text.size()) break;
        const size_t numberStart = i;
        // The cast keeps bytes above 127 from reaching isdigit as negative values, for which its
        // behaviour is undefined.
        while (i < text.size() &&
               (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.')) {
            ++i;
        }
        if (i == numberStart) return std::nullopt;
        double number = 0;
        // std::stod throws when the piece holds no number, such as a lone ".", or one too large
        // for a double.
        try {
            number = std::stod(std::string(text.substr(numberStart, i - numberStart)));
        } catch (...) {
            return std::nullopt;
        }
        while (i < text.size() && isUnitSpace(text[i])) ++i;
        const size_t unitStart = i;
        while (i < text.size() && !isUnitSpace(text[i]) &&
               !std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
        }
        auto seconds = unitSeconds(text.substr(unitStart, i - unitStart));
        if (!seconds) return std::nullopt;
        total += number * *seconds;
    }
    // Casting a double outside the range of int64 is undefined, so a total above 2147483647000
    // seconds is refused before the cast.
    if (total > static_cast<double>(std::numeric_limits<std::int32_t>::max()) * 1000) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(total);
}

std::optional<JobDefinition> jobFromServiceUnit(std::string_view text, std::string name,
                                                std::string path, JobScope scope,
                                                const UnitCompanions& companions) {
    const UnitFile unit = UnitFile::parse(text);
    const auto execStarts = unit.values("Service", "ExecStart");
    if (execStarts.empty()) return std::nullopt;

    std::string_view command = execStarts.front();
    bool argv0Given = false;
    // Prefixes may be combined, as in "-@/bin/a b c". All are removed, but only '@' changes the
    // result. A value of prefixes alone leaves no words and gives no job.
    while (!command.empty() &&
           std::string_view("-@+!:|").find(command.front()) != std::string_view::npos) {
        argv0Given = argv0Given || command.front() == '@';
        command.remove_prefix(1);
    }
    std::vector<std::string> words = splitUnitCommandLine(command);
    if (words.empty()) return std::nullopt;

    JobDefinition job;
    job.label = std::move(name);
    job.scope = scope;
    job.definitionPath = std::move(path);
    job.program = words.front();
    // Either way the arguments start with argv[0]: "/bin/a b" keeps {/bin/a, b}, while "@/bin/a b
    // c" gives the program /bin/a and the arguments {b, c}. The program has to be copied out
    // before this erase.
    if (argv0Given) words.erase(words.begin());
    job.arguments = std::move(words);

    const std::string restart = toLowerAscii(unit.value("Service", "Restart").value_or(""));
    for (auto value : kRestartingValues) job.keepAlive = job.keepAlive || restart == value;

    for (std::string_view key : {"WantedBy", "RequiredBy"}) {
        for (const std::string& targets : unit.values("Install", key)) {
            // One assignment may list several units. "multi-user.target" sets runAtLoad; a name
            // ending in ".service" does not.
            for (const std::string& target : splitUnitCommandLine(targets)) {
                job.runAtLoad = job.runAtLoad || target.ends_with(".target");
            }
        }
    }

    if (companions.timerText) {
        const UnitFile timer = UnitFile::parse(*companions.timerText);
        // The order is a preference: with OnUnitActiveSec=1h and OnBootSec=5min the interval is
        // 3600. A span that does not parse leaves the interval unset, so the next key gets its
        // turn.
        for (std::string_view key : {"OnUnitActiveSec", "OnBootSec"}) {
            if (job.startIntervalSeconds) break;
            if (auto span = timer.value("Timer", key)) {
                job.startIntervalSeconds = parseTimeSpanSeconds(*span);
            }
        }
        for (const std::string& calendar : timer.values("Timer", "OnCalendar")) {
            job.calendar.push_back(calendarWords(calendar));
        }
    }
    if (companions.pathText) {
        const UnitFile pathUnit = UnitFile::parse(*companions.pathText);
        for (std::string_view key :
             {"PathExists", "PathExistsGlob", "PathChanged", "PathModified", "DirectoryNotEmpty"}) {
            for (const std::string& watched : pathUnit.values("Path", key)) {
                job.watchPaths.push_back(watched);
            }
        }
        // Falls back to the path unit's own file, so that the job still shows it is started by a
        // path unit.
        if (job.watchPaths.empty()) job.watchPaths.push_back(companions.pathUnitPath);
    }
    // The presence of the text is enough; its content is not parsed.
    if (companions.socketText) job.onDemand.push_back("On connection");

    job.stdoutPath = logFileOf(unit.value("Service", "StandardOutput"));
    job.stderrPath = logFileOf(unit.value("Service", "StandardError"));
    return job;
}

}  // namespace tarnwick
