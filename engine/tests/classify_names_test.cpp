/*
 * Checks the text rules that turn a process name or command line into a display name, a kind, a
 * script label or a duration. The functions take plain values, with no snapshot, so a failure
 * points to one rule. Many rows are near pairs, where a small change in the text flips the answer.
 */
#include <gtest/gtest.h>

#include "classify/display_name.h"
#include "classify/predicates.h"
#include "classify/script_label.h"
#include "common/duration_text.h"

namespace tarnwick {
namespace {

TEST(DisplayName, NamesVersionsAndCanonicalBrowsers) {
    struct Row {
        const char* process;
        const char* name;
        const char* version;  // nullptr: none
    };
    // A version is split off when digits and dots follow a dash or space up to the end: node-20.11
    // gives node and 20.11, but python3.11 has no separator and app-1.2-beta goes on after the
    // number. The name chrome is replaced on an exact match, so chrome_crashpad_handler stays as
    // it is.
    const Row rows[] = {
        {"Google Chrome", "Google Chrome", nullptr},
        {"Google Chrome Helper (Renderer)", "Google Chrome", nullptr},
        {"Google Chrome Helper (GPU)", "Google Chrome", nullptr},
        {"chrome", "Google Chrome", nullptr},
        {"chrome_crashpad_handler", "chrome_crashpad_handler", nullptr},
        {"Brave Browser Helper (Renderer)", "Brave Browser", nullptr},
        {"brave", "Brave Browser", nullptr},
        {"msedge", "Microsoft Edge", nullptr},
        {"Microsoft Edge Helper", "Microsoft Edge", nullptr},
        {"Safari Web Content", "Safari", nullptr},
        {"Slack Helper (Plugin)", "Slack", nullptr},
        {"Code (Renderer)", "Code", nullptr},
        {"/Applications/Foo.app", "Foo", nullptr},
        {"node-20.11", "node", "20.11"},
        {"node-18", "node", "18"},
        {"Python 3.11", "Python", "3.11"},
        {"python3.11", "python3.11", nullptr},
        {"firefox-esr", "firefox-esr", nullptr},
        {"app-1.2-beta", "app-1.2-beta", nullptr},
        {"tool-.", "tool-.", nullptr},  // a version needs a digit
        {"-12", "-12", "12"},           // nothing left: the whole name
        {"  spaced  ", "spaced", nullptr},
        {"", "", nullptr},
    };
    for (const auto& r : rows) {
        const auto dn = display_name(r.process);
        EXPECT_EQ(dn.name, r.name) << r.process;
        // Null needs its own branch: building a std::string from a null pointer is undefined, and
        // the version must be absent, not empty.
        if (r.version) {
            EXPECT_EQ(dn.version, std::optional<std::string>(r.version)) << r.process;
        } else {
            EXPECT_FALSE(dn.version.has_value()) << r.process;
        }
    }
}

// The four answers are independent, and one text may get several: Cursor Helper is both an agent
// and a known app, while Chromium is a browser but not a known app.
TEST(Predicates, BrowserAgentRuntimeKnownApp) {
    struct Row {
        const char* text;
        bool browser, agent, runtime, known_app;
    };
    // A runtime's name is matched without regard to case but as a whole word, so NODE counts and
    // nodemon does not. A group key works as input too: the word agent in its suffix does not make
    // Chrome an agent.
    const Row rows[] = {
        {"Google Chrome", true, false, false, true},
        {"Google Chrome [agent: profiles/run-7]", true, false, false, true},
        {"chrome_crashpad_handler", true, false, false, true},
        {"Chromium", true, false, false, false},
        {"firefox-esr", true, false, false, true},
        {"Archive Utility", false, false, false, true},  // "arc" only inside a word
        {"Arc", true, false, false, true},
        {"claude", false, true, false, false},
        {"Cursor Helper", false, true, false, true},
        {"node", false, false, true, false},
        {"NODE", false, false, true, false},
        {"nodemon", false, false, false, false},
        {"python3", false, false, true, true},
        {"Discord", false, false, false, true},
        {"mysyncd", false, false, false, false},
        {"", false, false, false, false},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(is_browser(r.text), r.browser) << r.text;
        EXPECT_EQ(is_agent(r.text), r.agent) << r.text;
        EXPECT_EQ(is_runtime(r.text), r.runtime) << r.text;
        EXPECT_EQ(is_known_app(r.text), r.known_app) << r.text;
    }
}

// Both parts must hold: the name is exactly zsh, bash or sh, and the command mentions
// .claude/shell-snapshots/. Bash with a capital fails on the first, bash -c npm test on the
// second. The path may be relative.
TEST(Predicates, AgentShell) {
    struct Row {
        const char* display;
        const char* cmd;
        bool expected;
    };
    const Row rows[] = {
        {"zsh",
         "/bin/zsh -c source /Users/me/.claude/shell-snapshots/snapshot-zsh-1.sh && npm test",
         true},
        {"bash", "bash -c source /home/me/.claude/shell-snapshots/snapshot-bash-2.sh", true},
        {"sh", "sh .claude/shell-snapshots/x", true},
        {"fish", "fish .claude/shell-snapshots/x", false},
        {"bash", "bash -c npm test", false},
        {"Bash", "bash .claude/shell-snapshots/x", false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(is_agent_shell(r.display, r.cmd), r.expected) << r.display << " " << r.cmd;
}

TEST(Predicates, SystemProcesses) {
    struct Row {
        const char* name;
        const char* cmd;
        bool expected;
    };
    // Name and command are weighed together. mdworker_shared is system from /System/Library or
    // with no command line, but not from /usr/local/bin. The folder alone does not decide either:
    // in /usr/bin, speech-dispatcher is system and node is not.
    const Row rows[] = {
        {"mdworker_shared", "/System/Library/Frameworks/CoreServices.framework/mdworker_shared",
         true},
        {"mdworker_shared", "/usr/local/bin/mdworker_shared", false},
        {"mdworker_shared", "/opt/mdworker", false},
        {"mdworker_shared", "", true},
        {"WindowServer",
         "/System/Library/PrivateFrameworks/SkyLight.framework/WindowServer -daemon", true},
        {"kernel_task", "", true},
        {"kworker/0:1", "", false},
        {"speech-dispatcher", "/usr/bin/speech-dispatcher -s -t 0", true},
        {"com.docker.backend", "/usr/bin/com.docker.backend", false},  // docker is never the system
        {"Dock", "/System/Library/CoreServices/Dock.app/Contents/MacOS/Dock", true},
        {"node", "/usr/bin/node server.js", false},
        {"", "", false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(is_system_process(r.name, r.cmd), r.expected) << r.name << " | " << r.cmd;
}

TEST(ScriptLabel, WhatARuntimeRuns) {
    struct Row {
        const char* cmd;
        const char* name;
        const char* label;
    };
    // Some options are skipped together with their value: after --require, ./hook.js is passed
    // over and server.js gives server. Code given to -e is no script, so the label is
    // idle/runtime. Package scopes and script endings are dropped. A word after the tool that is
    // too long, or has a colon as in src:main, leaves just the tool's name.
    const Row rows[] = {
        {"node --require ./hook.js server.js", "node", "server"},
        {"npx -y @scope/mcp-server", "node", "mcp-server"},
        {"npm run dev", "node", "npm run"},
        {"vite build", "node", "vite build"},
        {"node /usr/lib/node_modules/vite/bin/vite.js dev", "node", "vite dev"},
        {"/usr/bin/python3 -m http.server", "python3", "http.server"},
        {"python3 -u /srv/app/worker.py --queue x", "python3", "worker"},
        {"node -e console.log(1)", "node", "idle/runtime"},
        {"node", "node", "idle/runtime"},
        {"node --inspect", "node", "idle/runtime"},
        {"", "node", "idle/runtime"},
        {"", "", "unknown"},
        {"node dist/index.mjs", "node", "index"},
        {"node a.cjs", "node", "a"},
        {"deno run main.ts", "deno", "run"},
        {"npm exec --yes @modelcontextprotocol/server-filesystem /tmp", "node",
         "server-filesystem"},
        {"npm exec npx", "node", "npm exec"},
        {"npx https://example.com/x.tgz tool", "node", "tool"},
        {"npx", "node", "npx"},
        {"npm this-script-name-is-way-too-long", "node", "npm"},  // 24 bytes or more
        {"yarn ./a", "node", "yarn"},
        {"pnpm --filter web dev", "node", "pnpm"},
        {"tsx src:main", "node", "tsx"},
        {"webpack serve", "node", "webpack serve"},
        {"node next dev", "node", "next dev"},
    };
    // The process name matters when the command is empty: node then gives idle/runtime, an empty
    // name gives unknown.
    for (const auto& r : rows) EXPECT_EQ(script_label(r.cmd, r.name), r.label) << r.cmd;
}

TEST(DevToolLabel, BuildAndTestJobs) {
    struct Row {
        const char* cmd;
        const char* label;  // nullptr: none
    };
    // The first word that is not a flag decides for cargo: --locked is skipped to reach test,
    // while cargo watch -x check gives none because watch comes first. For node, the --test flag
    // itself is the sign. Labels come out in lower case, so NPM install and npm install agree.
    const Row rows[] = {
        {"cargo build --release", "cargo build"},
        {"/home/me/.cargo/bin/cargo --locked test", "cargo test"},
        {"cargo run", nullptr},
        {"cargo watch -x check", nullptr},
        {"cargo", nullptr},
        {"rustc --crate-name foo src/lib.rs", "rustc"},
        {"cargo-near build", "cargo-near"},
        {"node --test tests/", "node --test"},
        {"node server.js", nullptr},
        {"bun test", "bun test"},
        {"bun run dev", nullptr},
        {"npm install", "npm install"},
        {"pnpm ci", "pnpm ci"},
        {"npm run build", nullptr},
        {"NPM install", "npm install"},
        {"make -j4", nullptr},
        {"", nullptr},
        {"   ", nullptr},
    };
    for (const auto& r : rows) {
        const auto label = dev_tool_label(r.cmd);
        if (r.label) {
            EXPECT_EQ(label, std::optional<std::string>(r.label)) << r.cmd;
        } else {
            EXPECT_FALSE(label.has_value()) << r.cmd << " -> " << label.value_or("");
        }
    }
}

TEST(DurationText, SecondsMinutesHours) {
    struct Row {
        std::uint64_t secs;
        const char* text;
    };
    // Smaller units are cut, not rounded: 3599 seconds is 59 minutes 59 seconds and prints 59m.
    // 7500 is 2 times 3600 plus 300, hence 2h5m. Hours do not roll over into days, so 90061 prints
    // 25h1m.
    const Row rows[] = {{0, "0s"},      {59, "59s"},    {60, "1m"},      {3599, "59m"},
                        {3600, "1h0m"}, {7500, "2h5m"}, {90061, "25h1m"}};
    for (const auto& r : rows) EXPECT_EQ(duration_text(r.secs), r.text) << r.secs;
}

}  // namespace
}  // namespace tarnwick
