/*
 * Turns a command line into a short label by looking at its words, without running or opening
 * anything. script_label skips the interpreter and its options, takes the script's base name and,
 * for runners, adds or substitutes what they run. dev_tool_label is stricter and answers for a
 * fixed set of build, test and install commands.
 */
#include "classify/script_label.h"

#include <array>
#include <vector>

#include "classify/linux_shapes.h"
#include "classify/predicates.h"
#include "common/text.h"
#include "common/text_scan.h"

namespace tarnwick {

namespace {

constexpr std::array<std::string_view, 5> k_script_suffixes = {".js", ".mjs", ".cjs", ".ts", ".py"};
// These options use up the next word as well; without this, "node -r dotenv app.js" would be
// labelled "dotenv" instead of "app".
constexpr std::array<std::string_view, 4> k_options_with_value = {"-e", "-p", "-r", "--require"};

bool takes_value(std::string_view word) {
    for (auto o : k_options_with_value) {
        if (word == o) return true;
    }
    return false;
}

std::string strip_script_suffix(std::string_view name) {
    for (auto suffix : k_script_suffixes) {
        if (name.ends_with(suffix)) return std::string(name.substr(0, name.size() - suffix.size()));
    }
    return std::string(name);
}

// npx and npm exec name the package they run among the words after them.
std::optional<std::string> executed_package(const std::vector<std::string_view>& words,
                                            std::size_t from) {
    for (std::size_t i = from; i < words.size(); ++i) {
        const auto w = words[i];
        if (w.starts_with("-") || contains(w, "://") || w == "exec" || w == "npm") continue;
        const auto package = after_last(w, '/');
        if (!package.empty() && package != "npm" && package != "npx") return std::string(package);
        // Only the first candidate counts: if nothing usable follows its last slash, the caller
        // keeps the label it has.
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::string script_label(const ProcInfo& p) { return script_label(p.cmd, classification_name(p)); }

std::string script_label(std::string_view cmd, std::string_view name) {
    auto words = split_words(cmd);
    if (cmd.empty()) words = split_words(name);
    if (words.empty()) return "unknown";

    std::size_t i = is_runtime(after_last(words[0], '/')) ? 1 : 0;
    while (i < words.size() && words[i].starts_with("-")) {
        i += takes_value(words[i]) ? 2 : 1;
    }
    // Options may use up all the words, as in "node -e code", where the index reaches 3 of 3.
    if (i >= words.size()) return "idle/runtime";

    std::string label = strip_script_suffix(after_last(words[i], '/'));
    std::size_t after = i + 1;
    // "vite dev" becomes one label, while options, paths, words with a colon and words of 24 bytes
    // or more are not appended.
    if (after < words.size() && is_runner(label)) {
        const auto next = words[after];
        if (!next.starts_with("-") && !contains(next, "/") && !contains(next, ":") &&
            next.size() < 24) {
            label += ' ';
            label += next;
            ++after;
        }
    }
    // "npx -y @scope/mcp-server" arrives here as "npx", since "-y" was not appended, and becomes
    // "mcp-server". "npm exec" has already used its second word, so the search starts after it.
    if (label == "npm exec" || label == "npx" || label.starts_with("npm exec ")) {
        if (auto package = executed_package(words, after)) label = std::move(*package);
    }
    return label;
}

std::optional<std::string> dev_tool_label(std::string_view cmd) {
    // Cheap first look: this runs for every process of every check, and almost none is a tool.
    const auto program = first_word(cmd);
    const auto tool = after_last(program, '/');
    constexpr std::string_view k_tools[] = {"rustc", "cargo-near", "cargo", "node",
                                            "bun",   "npm",        "pnpm"};
    std::string base;
    for (auto t : k_tools) {
        if (equals_ignoring_ascii_case(tool, t)) base = t;
    }
    if (base.empty()) return std::nullopt;
    if (base == "rustc" || base == "cargo-near") return base;

    const auto words = split_words(cmd);
    std::optional<std::string_view> sub;
    // The first word that is not an option is the subcommand, so "npm --silent install" is still
    // labelled "npm install".
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (!words[i].starts_with("-")) {
            sub = words[i];
            break;
        }
    }
    if (base == "cargo") {
        if (!sub || *sub == "run" || *sub == "watch") return std::nullopt;
        return "cargo " + std::string(*sub);
    }
    if (base == "node") {
        for (std::size_t i = 1; i < words.size(); ++i) {
            if (words[i] == "--test") return "node --test";
        }
        return std::nullopt;
    }
    if (base == "bun")
        return sub && *sub == "test" ? std::optional<std::string>("bun test") : std::nullopt;
    // npm and pnpm get here; "npm run build" has the subcommand "run" and yields no label.
    if (sub && (*sub == "install" || *sub == "ci")) return base + " " + std::string(*sub);
    return std::nullopt;
}

}  // namespace tarnwick
