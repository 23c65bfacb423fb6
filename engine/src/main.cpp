// tarnwick: options, environment, mode choice and exit statuses.
#include <signal.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "classify/engine_env.h"
#include "collect/pageins_rate.h"
#include "collect/snapshot.h"
#include "output/about_line.h"
#include "output/daemon.h"
#include "output/gate.h"
#include "output/one_shot.h"
#include "output/stream_write.h"
#include "platform/platform.h"

namespace {

using namespace tarnwick;

// Exit statuses besides 0: 1 a returned error, 2 usage errors (and the gate's Critical), 3 a
// standard output that could not be written.
constexpr int kExitError = 1;
constexpr int kExitUsage = 2;
constexpr int kExitOutputClosed = 3;

struct Options {
    bool daemon = false;
    std::uint64_t interval_secs = 30;
    bool json = false;
    bool critical_only = false;
    std::uint64_t renotify_mins = 15;
    bool gate = false;
    bool tabs = false;
    bool system_only = false;
};

// The valued options take an unsigned 64-bit decimal; the parser on its own would also take a
// sign, hexadecimal and octal forms, so the text is checked and handed on in canonical form.
CLI::Validator unsigned_decimal() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            std::string_view digits = text;
            if (digits.starts_with('+')) digits.remove_prefix(1);
            std::uint64_t value = 0;
            const auto [end, ec] =
                std::from_chars(digits.data(), digits.data() + digits.size(), value);
            if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) {
                return "not an unsigned 64-bit decimal integer: " + text;
            }
            text = std::to_string(value);
            return {};
        },
        "", "UNSIGNED");
}

void declare_options(CLI::App& app, Options& o) {
    // Flags take no value ("--json=yes" is a usage error).
    app.option_defaults()->disable_flag_override();
    app.set_help_flag("-h,--help", "Print help");
    app.set_version_flag("-V,--version", std::string("tarnwick ") + TARNWICK_VERSION,
                         "Print version");
    app.add_flag(
        "--daemon", o.daemon,
        "Run continuously as a daemon (fires a notification when pressure hits Warn/Critical)");
    app.add_option("--interval", o.interval_secs, "Seconds between checks in daemon mode")
        ->type_name("INTERVAL")
        ->transform(unsigned_decimal())
        ->capture_default_str();
    app.add_flag("--json", o.json, "Emit JSON instead of human-readable text");
    app.add_flag("--critical-only", o.critical_only,
                 "In daemon mode, only notify at Critical (not Warn)");
    app.add_option("--renotify-mins", o.renotify_mins,
                   "In daemon mode, repeat a notification at an unchanged level only after this "
                   "many minutes")
        ->type_name("RENOTIFY_MINS")
        ->transform(unsigned_decimal())
        ->capture_default_str();
    app.add_flag(
        "--gate", o.gate,
        "Admission check for scripts: print the headline to stderr, exit 0 Ok, 1 Warn, 2 Critical");
    app.add_flag("--tabs", o.tabs,
                 "Read open tab titles from running browsers over AppleScript (each browser asks "
                 "for Automation "
                 "consent once)");
    app.add_flag("--system-only", o.system_only,
                 "One-shot run: only the system's figures (memory, swap, pressure, load), no "
                 "processes or consumers; with --json a smaller document marked \"inventory\": "
                 "false");
}

void print_error(const Error& e) {
    const std::string line = "Error: " + e.chain() + "\n";
    (void)write_all(STDERR_FILENO, line);
}

// Writes the one-shot output; a standard output that is gone ends the run with status 3.
int write_output(const std::string& text) {
    if (const auto why = write_all(STDOUT_FILENO, text)) {
        (void)write_all(STDERR_FILENO,
                        "tarnwick: could not write to standard output: " + *why + "\n");
        return kExitOutputClosed;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A reader that goes away must show up as a write error, not kill the engine.
    ::signal(SIGPIPE, SIG_IGN);

    CLI::App app{engine_about_line(), "tarnwick"};
    Options o;
    declare_options(app, o);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int status = app.exit(e);
        return status == 0 ? 0 : kExitUsage;
    }

    if (o.tabs && ::setenv("TARNWICK_READ_TABS", "1", 1) != 0) {
        const std::string why = std::strerror(errno);
        (void)write_all(STDERR_FILENO, "tarnwick: could not set TARNWICK_READ_TABS: " + why + "\n");
        return kExitError;
    }

    const Thresholds thresholds;
    const EngineEnv env = read_engine_env();
    auto probe = make_system_probe();
    // The page-in rate needs the last reading: one-shot runs keep it in a file in the runtime
    // folder, the daemon in memory.
    PageinsFile kept_in_file(env.state_folder);
    PageinsInProcess kept_in_memory;
    PageinsMemory& pageins = o.daemon && !o.gate ? static_cast<PageinsMemory&>(kept_in_memory)
                                                 : static_cast<PageinsMemory&>(kept_in_file);
    const bool system_only = o.system_only && !o.gate && !o.daemon;
    const SnapshotSource take = [&probe, &pageins, system_only]() {
        Result<Snapshot> taken = system_only ? take_system_snapshot(*probe) : take_snapshot(*probe);
        if (taken) note_pageins(taken.value(), pageins, boot_clock_ms());
        return taken;
    };

    if (o.gate) {
        auto verdict = run_gate(take, thresholds, env);
        if (!verdict) {
            print_error(verdict.error());
            return kExitError;
        }
        (void)write_all(STDERR_FILENO, verdict.value().line);
        return verdict.value().status;
    }
    if (o.daemon) {
        // The loop runs for ever; it comes back only with an error that ends the program.
        print_error(run_daemon(DaemonOptions{o.interval_secs, o.critical_only, o.renotify_mins},
                               take, thresholds, env));
        return kExitError;
    }
    auto text = system_only ? system_only_output(take, o.json, thresholds, env)
                            : one_shot_output(take, o.json, thresholds, env,
                                              [&probe](std::vector<Consumer>& list) {
                                                  annotate_consumer_memory(*probe, list);
                                              });
    if (!text) {
        print_error(text.error());
        return kExitError;
    }
    return write_output(text.value());
}
