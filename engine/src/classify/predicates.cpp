/*
 * Sorts processes by matching their names against fixed word lists. Browser words are matched as
 * whole words, agents, apps and system names as substrings, and runtimes and runners as the full
 * text. A system process must also run from a system folder whenever its command line is given.
 * The one shared state is a table of system names, built on first use and read-only afterwards.
 */
#include "classify/predicates.h"

#include <array>
#include <string>
#include <vector>

#include "common/text.h"

namespace tarnwick {

namespace {

// Compared as whole words, because the short ones turn up inside ordinary words: "arc" in
// "search", "dia" in "media". An entry must consist of letters and digits alone, since the words
// that is_browser cuts out hold no space or hyphen.
constexpr std::array<std::string_view, 9> k_browser_words = {
    "brave", "chrome", "edge", "chromium", "safari", "arc", "dia", "firefox", "orion"};
// Searched for as substrings of lowercased text, so an entry with a capital letter could never
// match.
constexpr std::array<std::string_view, 8> k_agent_words = {"claude",   "grok",    "codex", "cursor",
                                                           "windsurf", "copilot", "aider", "kilo"};
// Compared with the full text, so a variant needs its own entry: "node" does not cover "nodejs".
constexpr std::array<std::string_view, 9> k_runtime_names = {
    "node", "nodejs", "python", "python3", "ruby", "perl", "php", "deno", "bun"};
// "cursor" and "kilo" are in the agent list too, so is_agent and is_known_app can both hold for
// one text, and a caller that wants one answer has to choose the order.
constexpr std::array<std::string_view, 24> k_known_app_words = {
    "cursor",   "code",   "antigravity", "kilo",  "chrome",   "brave",   "slack",   "docker",
    "electron", "python", "terminal",    "iterm", "obsidian", "spotify", "discord", "zoom",
    "figma",    "safari", "firefox",     "edge",  "arc",      "warp",    "wezterm", "alacritty"};
// The closing slash limits a match to whole folder names: "/bin/" does not match "/binaries/tool".
// "/usr/" also covers "/usr/local/", which is_system_process turns away before it reads this list.
constexpr std::array<std::string_view, 6> k_system_path_prefixes = {
    "/System/", "/usr/", "/sbin/", "/bin/", "/Library/Apple/", "/private/var/db/"};
constexpr std::array<std::string_view, 12> k_runner_names = {
    "twak", "npm",  "npx",     "yarn", "pnpm",    "cargo",
    "vite", "next", "webpack", "tsx",  "ts-node", "nodemon"};
// Matched as lowercase substrings of at least two bytes, because the matcher compares the second
// byte directly. The array size has to follow the list: with too few entries the rest would be
// empty views, and the matcher's constructor calls front() on them.
constexpr std::array<std::string_view, 108> k_system_names = {"kernel",
                                                              "windowserver",
                                                              "loginwindow",
                                                              "launchd",
                                                              "mds",
                                                              "mds_stores",
                                                              "mdworker",
                                                              "corespotlightd",
                                                              "spotlight",
                                                              "finder",
                                                              "coreaudiod",
                                                              "systemuiserver",
                                                              "backboardd",
                                                              "backgroundshortcut",
                                                              "safariplatformsupport",
                                                              "nsattributedstring",
                                                              "distnoted",
                                                              "cfprefsd",
                                                              "trustd",
                                                              "nsurlsession",
                                                              "akd",
                                                              "apsd",
                                                              "cloudd",
                                                              "bird",
                                                              "commcenter",
                                                              "powerd",
                                                              "thermald",
                                                              "watchdog",
                                                              "syspolicyd",
                                                              "tccd",
                                                              "secd",
                                                              "coreauthd",
                                                              "universalaccess",
                                                              "dock",
                                                              "spaceship",
                                                              "controlcenter",
                                                              "notificationcenter",
                                                              "siri",
                                                              "sharingd",
                                                              "rapportd",
                                                              "identityservicesd",
                                                              "useractivityd",
                                                              "assistant",
                                                              "mobileassetd",
                                                              "endpointsecurity",
                                                              "xprotect",
                                                              "softwareupdate",
                                                              "applespell",
                                                              "spell",
                                                              "textinput",
                                                              "inputmethod",
                                                              "characterpalette",
                                                              "ctkd",
                                                              "biomesyncd",
                                                              "biomeagent",
                                                              "knowledge-agent",
                                                              "photoanalysisd",
                                                              "mediaanalysisd",
                                                              "fileprovider",
                                                              "fileproviderd",
                                                              "progressd",
                                                              "iconservices",
                                                              "parsecd",
                                                              "suggestions",
                                                              "calendagent",
                                                              "addressbook",
                                                              "contacts",
                                                              "imagent",
                                                              "imtransfers",
                                                              "telephonyutilities",
                                                              "callservicesd",
                                                              "bluetooth",
                                                              "wifianalytics",
                                                              "airportd",
                                                              "coreduet",
                                                              "duetexpertd",
                                                              "studentd",
                                                              "gamecontroller",
                                                              "gamepolicyd",
                                                              "appstore",
                                                              "storeassetd",
                                                              "storedownloadd",
                                                              "commerce",
                                                              "passd",
                                                              "accountsd",
                                                              "authd",
                                                              "securityd",
                                                              "opendirectoryd",
                                                              "autofill",
                                                              "quicklook",
                                                              "thumbnail",
                                                              "suggestd",
                                                              "contextual",
                                                              "siriactionsd",
                                                              "siriknowledged",
                                                              "assistantd",
                                                              "corespeech",
                                                              "speech",
                                                              "dictation",
                                                              "accessibility",
                                                              "voiceover",
                                                              "talagent",
                                                              "usernoted",
                                                              "notes",
                                                              "remindd",
                                                              "calaccessd",
                                                              "photolibrary",
                                                              "cloudphotod"};

// Compares with case against lowercase words, so callers pass the text through lower_ascii first.
template <std::size_t N>
bool contains_any(std::string_view text, const std::array<std::string_view, N>& words) {
    for (auto w : words) {
        if (contains(text, w)) return true;
    }
    return false;
}

bool is_alnum_byte(char c) {
    // Bytes of non-ASCII characters count as letters: they never split an ASCII browser word off.
    const auto u = static_cast<unsigned char>(c);
    // In UTF-8 "é" is the bytes C3 A9, so "éarc" stays one word and is not taken for "arc". The
    // test against 0x80 needs the unsigned value, as a plain char may be negative there.
    return u >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The system names grouped by their first byte, so that one name is matched against all of
// them in a single pass over its characters (it runs for every process of every check).
class SystemNameMatcher {
public:
    // The buckets hold views of string literals, which live as long as the program, so no name is
    // copied.
    SystemNameMatcher() {
        for (auto n : k_system_names) by_first_[static_cast<unsigned char>(n.front())].push_back(n);
    }
    // Expects lowercased text and finds a name at any position: "com.apple.finder" matches at
    // offset 10, where the rest starts with "finder". Empty text matches nothing.
    bool matches(std::string_view lower) const {
        for (std::size_t i = 0; i < lower.size(); ++i) {
            const auto rest = lower.substr(i);
            // A non-ASCII byte may be a negative char; the cast turns it into an index from 128 to
            // 255, where the buckets are empty because the names are ASCII. The size test has to
            // come before rest[1], which would lie past the end when one byte is left.
            for (auto n : by_first_[static_cast<unsigned char>(lower[i])]) {
                // Every name has two bytes or more; the second byte rules most of them out cheaply.
                if (rest.size() >= n.size() && rest[1] == n[1] && rest.starts_with(n)) return true;
            }
        }
        return false;
    }

private:
    std::array<std::vector<std::string_view>, 256> by_first_;
};

}  // namespace

// Cuts the text into runs of alphanumeric bytes and compares them with the list in turn: "Google
// Chrome Helper" gives "Google", then "Chrome", which matches and ends the search. Trailing
// separators leave an empty last word, which equals no entry.
bool is_browser(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && !is_alnum_byte(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && is_alnum_byte(text[i])) ++i;
        const auto word = text.substr(start, i - start);
        for (auto w : k_browser_words) {
            if (equals_ignoring_ascii_case(word, w)) return true;
        }
    }
    return false;
}

bool is_agent(std::string_view text) { return contains_any(lower_ascii(text), k_agent_words); }

// The whole text has to equal a name, so "/usr/bin/node" is not a runtime until its folders are
// cut off, as script_label does.
bool is_runtime(std::string_view text) {
    const std::string lower = lower_ascii(text);
    for (auto r : k_runtime_names) {
        if (lower == r) return true;
    }
    return false;
}

bool is_known_app(std::string_view text) {
    return contains_any(lower_ascii(text), k_known_app_words);
}

// Both parts are required: the shell name alone would take in the user's own terminals, and the
// path alone any other program that mentions it.
bool is_agent_shell(std::string_view display, std::string_view cmd) {
    return (display == "zsh" || display == "bash" || display == "sh") &&
           contains(cmd, ".claude/shell-snapshots/");
}

// Decides in two steps: the name has to contain a system name, then the program's path has to
// confirm it. "Dock" run from "/System/Library/CoreServices/" is a system process; "Notes Helper"
// run from "/Applications/" is not, though its name contains "notes".
bool is_system_process(std::string_view name, std::string_view cmd) {
    // Built at the first call and shared by later ones; the language makes this initialisation
    // thread-safe, and matches() changes nothing.
    static const SystemNameMatcher matcher;
    const std::string lower = lower_ascii(name);
    // "docker" contains the system name "dock", so without this test "/usr/bin/dockerd" would be
    // taken for part of the system.
    if (contains(lower, "docker")) return false;
    if (!matcher.matches(lower)) return false;
    // Without a command line there is no path to check, and the name alone decides.
    if (cmd.empty()) return true;
    const auto program = first_word(cmd);
    // Has to come before the prefix loop, where "/usr/" would accept "/usr/local/bin/notes" as
    // well.
    if (program.starts_with("/usr/local/")) return false;
    for (auto prefix : k_system_path_prefixes) {
        if (program.starts_with(prefix)) return true;
    }
    // The name fits but the program lies elsewhere, or was started without a path, so it counts as
    // an ordinary process.
    return false;
}

// Compares the full label, so "npm" is a runner and "npm exec" is not; script_label therefore asks
// before it appends the second word.
bool is_runner(std::string_view label) {
    for (auto r : k_runner_names) {
        if (label == r) return true;
    }
    return false;
}

}  // namespace tarnwick
