#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "actions/input_event.h"
#include "common/reference_date.h"
#include "platform/app_support.h"
#include "platform/system_log.h"

namespace tarnwick {

// Where a trace line was written from: "folder/file.cpp:123 signature".
struct CallSite {
    std::string file;
    std::uint32_t line = 0;
    std::string function;

    static CallSite from(const std::source_location& where);
    std::string text() const;
};

// The append-only diary of destructive actions and of the clicks and confirmation sheets that
// lead to them: one JSON object per line in "Tarn Wick/action-trace.jsonl" under the
// Application Support folder, each line also written to the system log. Never read, rotated or
// truncated by the application (only a line of its own that the disk took in part is cut back
// off). Safe to use from any thread: every line is one locked append (`appendWholeLine`).
class ActionTrace {
public:
    // Called once, on whatever thread wrote, the first time a line cannot be written (the file or
    // its folder cannot be written, the disk is full, another process holds its lock).
    using FailureNotice = std::function<void(const std::string& problem)>;

    ActionTrace(
        std::filesystem::path file, std::shared_ptr<SystemLog> log,
        std::function<WallTime()> clock = [] { return WallClock::now(); },
        FailureNotice onWriteFailed = {});

    // Application Support + "/Tarn Wick/action-trace.jsonl"; nullopt without a home folder.
    static std::optional<std::filesystem::path> defaultFile(
        const EnvironmentLookup& environment = processEnvironment);

    const std::filesystem::path& file() const { return file_; }

    // Writes the event with its details (a JSON object) plus "event", "caller" and "at", which
    // replace details of the same name. Returns the line written, or nullopt when it was
    // dropped (not serialisable, not UTF-8, or the file could not be written).
    std::optional<std::string> record(std::string_view event, const nlohmann::json& details,
                                      const CallSite& caller) const;
    std::optional<std::string> record(
        std::string_view event, const nlohmann::json& details,
        const std::source_location& where = std::source_location::current()) const {
        return record(event, details, CallSite::from(where));
    }

    // The input record of an event: {"kind": "none"} without one; else "type", "ageSec"
    // (thousandths), "kind" ("mouse", "key" with "keyCode", "other") and, for a window-server
    // event, "sourcePid" and "sourceState". `nowSeconds` is the system uptime.
    static nlohmann::json trigger(const std::optional<InputEvent>& event, double nowSeconds);

    // Compact JSON with sorted keys and every "/" written as "\/"; nullopt when a string is not
    // valid UTF-8.
    static std::optional<std::string> serialise(const nlohmann::json& value);

    // "2024-05-01T12:34:56.789Z".
    static std::string timestamp(WallTime at);

private:
    std::filesystem::path file_;
    std::shared_ptr<SystemLog> log_;
    std::function<WallTime()> clock_;
    FailureNotice onWriteFailed_;
    mutable std::atomic<bool> failureTold_{false};
};

}  // namespace tarnwick
