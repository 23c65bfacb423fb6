/*
 * Turns an event and its details into one line of JSON, sends it to the system log and appends it
 * to the trace file. `record` drives this: it adds the name, caller and time, serialises the
 * result, logs it, then writes it. The static helpers work without an instance, and the only
 * member that changes after construction is the flag that limits the failure notice to one call.
 */
#include "actions/action_trace.h"

#include "common/atomic_file.h"

#include <cmath>
#include <ctime>
#include <system_error>

namespace tarnwick {
namespace {

constexpr std::string_view kTraceFolder = "Tarn Wick";
constexpr std::string_view kTraceFileName = "action-trace.jsonl";

// The last two components of a compiler-given path: enough to find the file, without the
// build machine's folders.
std::string fileIdentifier(std::string_view path) {
    auto last = path.rfind('/');
    // A slash at index 0 is handled here because the search below would otherwise start at -1,
    // which wraps to "from the end".
    if (last == std::string_view::npos || last == 0) return std::string(path);
    // "/src/core/actions/a.cpp" becomes "actions/a.cpp", while "actions/a.cpp" has no earlier
    // slash and stays whole.
    auto before = path.rfind('/', last - 1);
    return std::string(before == std::string_view::npos ? path : path.substr(before + 1));
}

}  // namespace

CallSite CallSite::from(const std::source_location& where) {
    return CallSite{fileIdentifier(where.file_name()), where.line(), where.function_name()};
}

std::string CallSite::text() const { return file + ":" + std::to_string(line) + " " + function; }

ActionTrace::ActionTrace(std::filesystem::path file, std::shared_ptr<SystemLog> log,
                         std::function<WallTime()> clock, FailureNotice onWriteFailed)
    : file_(std::move(file)),
      log_(std::move(log)),
      clock_(std::move(clock)),
      onWriteFailed_(std::move(onWriteFailed)) {}

std::optional<std::filesystem::path> ActionTrace::defaultFile(
    const EnvironmentLookup& environment) {
    auto folder = applicationSupportFolder(environment);
    if (!folder) return std::nullopt;
    return *folder / kTraceFolder / kTraceFileName;
}

std::optional<std::string> ActionTrace::serialise(const nlohmann::json& value) {
    std::string compact;
    try {
        // `dump` throws on a string that is not valid UTF-8, and the caller then drops the line.
        compact = value.dump();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
    // Outside strings JSON has no "/", so escaping every one in the text escapes exactly the
    // ones inside strings (keys included), as the platform's JSON writer does.
    std::string escaped;
    escaped.reserve(compact.size() + 16);
    for (char c : compact) {
        if (c == '/') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::string ActionTrace::timestamp(WallTime at) {
    using namespace std::chrono;
    auto millis = floor<milliseconds>(at.time_since_epoch()).count();
    // Integer division rounds towards zero, so times before 1970 are shifted to round down. For -1
    // ms, (-1 - 999) / 1000 is -1 second, which leaves 999 ms instead of a negative fraction.
    auto seconds = static_cast<std::time_t>(millis >= 0 ? millis / 1000 : (millis - 999) / 1000);
    auto ms = static_cast<int>(millis - static_cast<long long>(seconds) * 1000);
    std::tm utc{};
    // Fills a local struct, unlike `gmtime`, whose shared buffer another thread could overwrite.
    gmtime_r(&seconds, &utc);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, ms);
    return buffer;
}

nlohmann::json ActionTrace::trigger(const std::optional<InputEvent>& event, double nowSeconds) {
    nlohmann::json record = nlohmann::json::object();
    if (!event) {
        record["kind"] = "none";
        return record;
    }
    record["type"] = event->type;
    // A negative age is kept here, whereas `ActionCause::describe` shows it as zero.
    record["ageSec"] = std::round((nowSeconds - event->timestampSeconds) * 1000.0) / 1000.0;
    // Only the left button counts as "mouse"; other buttons get "other" and are told apart by
    // "type".
    if (event->type == InputEvent::kLeftMouseDown || event->type == InputEvent::kLeftMouseUp) {
        record["kind"] = "mouse";
    } else if (event->type == InputEvent::kKeyDown || event->type == InputEvent::kKeyUp) {
        record["kind"] = "key";
        record["keyCode"] = event->keyCode;
    } else {
        record["kind"] = "other";
    }
    if (event->source) {
        record["sourcePid"] = event->source->pid;
        record["sourceState"] = event->source->stateId;
    }
    return record;
}

std::optional<std::string> ActionTrace::record(std::string_view event,
                                               const nlohmann::json& details,
                                               const CallSite& caller) const {
    // Works on a copy, so the caller's details stay unchanged; details that are not an object are
    // replaced by an empty one.
    nlohmann::json line = details.is_object() ? details : nlohmann::json::object();
    line["event"] = std::string(event);
    line["caller"] = caller.text();
    line["at"] = timestamp(clock_());
    auto text = serialise(line);
    if (!text) return std::nullopt;

    // Logged before the file is touched, so the line still reaches the log when the append fails.
    if (log_) log_->write("destructive", *text);

    std::error_code ignored;
    // The error is ignored because a folder that could not be made shows up as a failed append
    // just below.
    std::filesystem::create_directories(file_.parent_path(), ignored);
    if (auto error = appendWholeLine(file_, *text + "\n")) {
        if (log_) log_->write("general", "[tarnwick] could not write the action trace: " + *error);
        // `exchange` returns the previous value, so of several threads failing together just one
        // calls the notice. Later failures are still logged.
        if (onWriteFailed_ && !failureTold_.exchange(true)) onWriteFailed_(*error);
        return std::nullopt;
    }
    return text;
}

}  // namespace tarnwick
