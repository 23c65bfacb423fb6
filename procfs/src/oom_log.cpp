/*
 * Turns kernel log records and systemd journal messages about out-of-memory kills into structured
 * values. For the kernel, addRecords splits the text, parseKmsgRecord reads each header and add
 * joins a kill line with the context line before it, so records must arrive in log order. That
 * context lives in pending_ and survives from one call to the next, as the two lines may come in
 * separate buffers. The journal parsers keep no state: parseJournalShortUnix isolates a message,
 * which parseOomdLine and parseUnitOomLine can then judge, and applicationOfUnit shortens a unit
 * or cgroup to an application name.
 */
#include "pellmark/oom_log.h"

#include <charconv>
#include <cstdlib>

#include "pellmark/text_lines.h"

namespace tarnwick::procfs {

namespace {

// Reads the digits at the start and ignores what follows, so "12kB" gives 12. A caller that needs
// the whole field to be a number compares `used` with the field's length. No digits, or a value
// beyond 64 bits, gives nullopt.
std::optional<std::uint64_t> leadingNumber(std::string_view text, std::size_t* used = nullptr) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end == text.data()) return std::nullopt;
    if (used) *used = static_cast<std::size_t>(end - text.data());
    return value;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                             text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// The "<key>:<n>kB" figure in `text`, 0 when missing.
std::uint64_t kbField(std::string_view text, std::string_view key) {
    const auto at = text.find(key);
    if (at == std::string_view::npos) return 0;
    return leadingNumber(text.substr(at + key.size())).value_or(0);
}

// "key=value" of a comma-separated list, up to the next comma.
std::optional<std::string_view> commaField(std::string_view text, std::string_view key) {
    std::size_t pos = 0;
    while (pos <= text.size()) {
        auto end = text.find(',', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view item = text.substr(pos, end - pos);
        // The size check comes first so that item[key.size()] exists, and the '=' test keeps a key
        // from matching a longer one that starts the same way.
        if (item.size() > key.size() && item.starts_with(key) && item[key.size()] == '=')
            return item.substr(key.size() + 1);
        pos = end + 1;
    }
    return std::nullopt;
}

// Undoes systemd's escaping of unit names: "a\x2db" becomes "a-b". A sequence that isn't two hex
// digits, or that stands for a zero byte, stays as written.
std::string unescapeUnit(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            const std::string hex(text.substr(i + 2, 2));
            char* end = nullptr;
            const long value = std::strtol(hex.c_str(), &end, 16);
            if (end == hex.c_str() + 2 && value > 0) {
                out.push_back(static_cast<char>(value));
                // With the loop's own increment this passes the four characters of "\x2d".
                i += 3;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

// Empty text is refused, so a missing tail never counts as a number.
bool allOf(std::string_view text, bool (*accept)(char)) {
    if (text.empty()) return false;
    for (const char c : text)
        if (!accept(c)) return false;
    return true;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f'); }

}  // namespace

std::optional<std::uint64_t> parseVmstatOomKill(std::string_view text) {
    for (Lines lines(text); const auto line = lines.next();) {
        if (line->starts_with("oom_kill ")) return leadingNumber(trimmed(line->substr(9)));
    }
    return std::nullopt;
}

std::optional<KmsgRecord> parseKmsgRecord(std::string_view line) {
    const auto semicolon = line.find(';');
    if (semicolon == std::string_view::npos) return std::nullopt;
    const std::string_view header = line.substr(0, semicolon);
    // priority,sequence,timestamp,flags[,...]
    const auto c1 = header.find(',');
    if (c1 == std::string_view::npos || !leadingNumber(header.substr(0, c1))) return std::nullopt;
    const auto c2 = header.find(',', c1 + 1);
    if (c2 == std::string_view::npos) return std::nullopt;
    const auto c3 = header.find(',', c2 + 1);
    if (c3 == std::string_view::npos) return std::nullopt;
    std::size_t used = 0;
    const auto sequence = leadingNumber(header.substr(c1 + 1, c2 - c1 - 1), &used);
    // The number must fill the field between its commas; "12a" would otherwise pass as sequence
    // 12.
    if (!sequence || used != c2 - c1 - 1) return std::nullopt;
    const auto micros = leadingNumber(header.substr(c2 + 1, c3 - c2 - 1), &used);
    if (!micros || used != c3 - c2 - 1) return std::nullopt;
    std::string_view message = line.substr(semicolon + 1);
    if (message.ends_with('\n')) message.remove_suffix(1);
    return KmsgRecord{*sequence, *micros, message};
}

std::optional<KernelOomKill> parseKilledProcessLine(std::string_view message) {
    static constexpr std::string_view kKilled = "Killed process ";
    const auto at = message.find(kKilled);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = message.substr(at + kKilled.size());
    std::size_t used = 0;
    const auto pid = leadingNumber(rest, &used);
    // The upper bound is the largest std::int32_t, so the cast below can't change the value.
    if (!pid || *pid == 0 || *pid > 0x7fffffff) return std::nullopt;
    rest.remove_prefix(used);
    if (!rest.starts_with(" (")) return std::nullopt;
    rest.remove_prefix(2);
    // The name may itself hold ") " : the figures that follow mark its end.
    const auto close = rest.rfind(") total-vm:");
    if (close == std::string_view::npos) return std::nullopt;
    KernelOomKill kill;
    kill.pid = static_cast<std::int32_t>(*pid);
    kill.name = std::string(rest.substr(0, close));
    // Skips ") " so that the figures begin at "total-vm:". Searching from here keeps a process
    // name that contains such a key from being read as a figure.
    const std::string_view figures = rest.substr(close + 2);
    kill.totalVmKB = kbField(figures, "total-vm:");
    kill.anonRssKB = kbField(figures, "anon-rss:");
    kill.fileRssKB = kbField(figures, "file-rss:");
    kill.shmemRssKB = kbField(figures, "shmem-rss:");
    kill.insideCgroupLimit = message.starts_with("Memory cgroup out of memory");
    return kill;
}

// A context line is only remembered; the kill line that follows takes it over if both name the
// same pid. Messages that are neither leave pending_ as it is, so lines logged between the two do
// no harm.
void KernelOomLog::add(std::string_view message, std::uint64_t bootMicros) {
    message = trimmed(message);
    if (message.starts_with("oom-kill:")) {
        // 5.0 and later: the constraint and the task's cgroup, just before the kill line.
        const std::string_view fields = message.substr(9);
        Context context;
        if (const auto pid = commaField(fields, "pid"))
            context.pid = static_cast<std::int32_t>(leadingNumber(*pid).value_or(0));
        if (const auto memcg = commaField(fields, "task_memcg")) context.cgroup = *memcg;
        if (const auto constraint = commaField(fields, "constraint"))
            context.memcg = *constraint == "CONSTRAINT_MEMCG";
        pending_ = context;
        return;
    }
    if (message.starts_with("Memory cgroup out of memory: Kill process ")) {
        // 4.x said which limit ran out in a line of its own before "Killed process".
        Context context;
        // 42 is the length of the prefix tested above, so the text begins at the pid. An
        // unreadable pid becomes 0, which no parsed kill has, so that context is never applied.
        context.pid = static_cast<std::int32_t>(leadingNumber(message.substr(42)).value_or(0));
        context.memcg = true;
        pending_ = context;
        return;
    }
    auto kill = parseKilledProcessLine(message);
    if (!kill) return;
    kill->bootMicros = bootMicros;
    if (pending_ && pending_->pid == kill->pid) {
        kill->cgroup = pending_->cgroup;
        kill->insideCgroupLimit = kill->insideCgroupLimit || pending_->memcg;
    }
    // Dropped even when the pids differ: a context serves the next kill line or none, and can't
    // attach itself to a later process that reuses the pid.
    pending_.reset();
    kills_.push_back(std::move(*kill));
}

std::uint64_t KernelOomLog::addRecords(std::string_view text, std::uint64_t afterSequence) {
    std::uint64_t highest = afterSequence;
    for (Lines lines(text); const auto line = lines.next();) {
        if (line->starts_with(' ')) continue;  // a continuation line
        const auto record = parseKmsgRecord(*line);
        // Compared with the caller's mark, not with `highest`, so one record of this text never
        // hides another.
        if (!record || record->sequence <= afterSequence) continue;
        if (record->sequence > highest) highest = record->sequence;
        add(record->message, record->bootMicros);
    }
    return highest;
}

std::optional<OomdKill> parseOomdLine(std::string_view message) {
    message = trimmed(message);
    if (!message.starts_with("Killed /")) return std::nullopt;
    // Drops "Killed " but keeps the slash, which begins the cgroup path.
    const std::string_view rest = message.substr(7);
    const auto due = rest.find(" due to ");
    if (due == std::string_view::npos) return std::nullopt;
    OomdKill kill;
    kill.cgroup = std::string(rest.substr(0, due));
    const std::string_view reason = rest.substr(due + 8);
    // Any reason other than memory pressure is reported as "swap", including the "memory used …
    // and swap used …" wording.
    kill.why = reason.starts_with("memory pressure") ? "memory pressure" : "swap";
    return kill;
}

std::optional<UnitOomNote> parseUnitOomLine(std::string_view message) {
    message = trimmed(message);
    const auto colon = message.find(": ");
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    const std::string_view unit = message.substr(0, colon);
    // A unit name has a type suffix and no spaces, so ordinary messages such as "error: Failed
    // with result 'oom-kill'" are turned away here.
    if (unit.find(' ') != std::string_view::npos || unit.find('.') == std::string_view::npos)
        return std::nullopt;
    const std::string_view said = message.substr(colon + 2);
    UnitOomNote note;
    note.unit = std::string(unit);
    if (said.starts_with("systemd-oomd killed ")) {
        note.byOomd = true;
        return note;
    }
    if (said.starts_with("A process of this unit has been killed by the OOM killer") ||
        said.starts_with("Failed with result 'oom-kill'")) {
        return note;
    }
    return std::nullopt;
}

std::optional<JournalLine> parseJournalShortUnix(std::string_view line) {
    const auto space = line.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    const std::string stamp(line.substr(0, space));
    char* end = nullptr;
    const double seconds = std::strtod(stamp.c_str(), &end);
    // Written as a negation so that NaN, which strtod accepts, is refused as well.
    if (stamp.empty() || end != stamp.c_str() + stamp.size() || !(seconds >= 0))
        return std::nullopt;
    std::string_view rest = line.substr(space + 1);
    const auto hostEnd = rest.find(' ');
    if (hostEnd == std::string_view::npos) return std::nullopt;
    rest = rest.substr(hostEnd + 1);
    // The first ": " ends the identifier; later ones belong to the message, as in "systemd[1]:
    // foo.service: Failed …".
    const auto colon = rest.find(": ");
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view identifier = rest.substr(0, colon);
    if (const auto bracket = identifier.find('['); bracket != std::string_view::npos)
        identifier = identifier.substr(0, bracket);
    return JournalLine{seconds, identifier, rest.substr(colon + 2)};
}

std::string applicationOfUnit(std::string_view path) {
    while (path.ends_with('/')) path.remove_suffix(1);
    if (const auto slash = path.rfind('/'); slash != std::string_view::npos)
        path = path.substr(slash + 1);
    // Unescaped only after the path is cut, since an escaped slash ("\x2f") would otherwise be
    // taken for a separator. As an example, "app-gnome-gnome\x2dterminal-4321.scope" becomes
    // "app-gnome-gnome-terminal-4321", then loses "app-", the pid and one launcher prefix, which
    // leaves "gnome-terminal".
    std::string leaf = unescapeUnit(path);
    for (const std::string_view suffix : {".scope", ".service", ".slice"}) {
        if (leaf.ends_with(suffix)) {
            leaf.resize(leaf.size() - suffix.size());
            break;
        }
    }
    if (!leaf.starts_with("app-")) return leaf;
    std::string id = leaf.substr(4);
    if (const auto at = id.find('@'); at != std::string::npos) id.resize(at);
    // A scope ends in "-<pid>" or "-<random hex>".
    if (const auto dash = id.rfind('-'); dash != std::string::npos && dash + 1 < id.size()) {
        const std::string_view tail = std::string_view(id).substr(dash + 1);
        // Digits of any length are cut, but hex letters only from 8 characters on, so a short word
        // like "cafe" at the end of a name stays.
        if (allOf(tail, isDigit) || (tail.size() >= 8 && allOf(tail, isHex))) id.resize(dash);
    }
    for (const std::string_view launcher : {"gnome-", "kde-", "flatpak-", "snap-", "dbus-"}) {
        // The size test keeps an application called just "snap-" from being erased to nothing.
        if (id.size() > launcher.size() && id.starts_with(launcher)) {
            id.erase(0, launcher.size());
            break;
        }
    }
    // If cutting left nothing, as for "app-123@x" without its name or "app-.scope", the leaf is
    // the better answer than an empty string.
    return id.empty() ? leaf : id;
}

}  // namespace tarnwick::procfs
