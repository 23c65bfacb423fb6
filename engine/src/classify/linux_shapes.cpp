#include "classify/linux_shapes.h"

#include "classify/display_name.h"
#include "classify/predicates.h"
#include "common/text.h"
#include "common/text_scan.h"

namespace tarnwick {

namespace {

bool names_a_browser(std::string_view name) { return is_browser(display_name(name).name); }

// The Chromium-family browsers' own user-data folders, relative to the XDG config folder.
constexpr std::string_view k_everyday_config_folders[] = {
    "google-chrome",
    "google-chrome-beta",
    "google-chrome-unstable",
    "chromium",
    "BraveSoftware/Brave-Browser",
    "BraveSoftware/Brave-Browser-Beta",
    "BraveSoftware/Brave-Browser-Nightly",
    "microsoft-edge",
    "microsoft-edge-beta",
    "microsoft-edge-dev",
    "vivaldi",
    "vivaldi-snapshot",
};

std::string_view clean_folder(std::string_view path) {
    path = trim_space(path);
    while (!path.empty() && path.front() == '"') path.remove_prefix(1);
    while (!path.empty() && path.back() == '"') path.remove_suffix(1);
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    return path;
}

// `path` ends with "/<container>/<one component>" (the component not empty, without "/").
bool ends_in_container(std::string_view path, std::string_view container) {
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos || slash + 1 == path.size()) return false;
    const std::string_view parent = path.substr(0, slash);
    return parent.size() > container.size() && parent.ends_with(container) &&
           parent[parent.size() - container.size() - 1] == '/';
}

bool chromium_everyday(std::string_view path) {
    for (std::string_view folder : k_everyday_config_folders) {
        if (!path.ends_with(folder)) continue;
        const std::string_view before = path.substr(0, path.size() - folder.size());
        // ~/.config/<folder>, also when a shell did not expand the "~".
        if (before.ends_with("/.config/")) return true;
        // Flatpak: ~/.var/app/<id>/config/<folder>.
        if (before.ends_with("/config/") &&
            ends_in_container(before.substr(0, before.size() - 8), ".var/app")) {
            return true;
        }
        // Snap: ~/snap/<name>/common/<folder>.
        if (before.ends_with("/common/") &&
            ends_in_container(before.substr(0, before.size() - 8), "snap")) {
            return true;
        }
    }
    return false;
}

// Firefox: ~/.mozilla/firefox/<profile>, wherever that home is (plain, snap or flatpak).
bool firefox_everyday(std::string_view path) { return ends_in_container(path, ".mozilla/firefox"); }

}  // namespace

bool adopted(const ProcInfo& p) { return p.ppid == 1 || p.adopted; }

bool is_renderer(const ProcInfo& p) {
    return p.renderer_arg || contains(lower_ascii(p.name), "renderer");
}

bool is_extension_process(const ProcInfo& p) {
    return p.extension_arg || contains(lower_ascii(p.name), "extension");
}

std::string_view profile_folder(std::string_view cmd) {
    constexpr std::string_view flag = "--user-data-dir=";
    if (const auto at = cmd.find(flag); at != std::string_view::npos) {
        std::string_view path = cmd.substr(at + flag.size());
        if (const auto end = path.find(" --"); end != std::string_view::npos)
            path = path.substr(0, end);
        return clean_folder(path);
    }
    for (std::string_view option : {" -profile ", " --profile "}) {
        const auto at = cmd.find(option);
        if (at == std::string_view::npos) continue;
        std::string_view path = cmd.substr(at + option.size());
        if (const auto end = path.find(" -"); end != std::string_view::npos)
            path = path.substr(0, end);
        return clean_folder(path);
    }
    return {};
}

bool is_everyday_profile(std::string_view folder) {
    return contains(folder, "/Library/Application Support/") || chromium_everyday(folder) ||
           firefox_everyday(folder);
}

std::string_view classification_name(const ProcInfo& p) {
    if (p.name.empty()) return p.exe;
    // Most processes are named after their executable; only a differing name can be a rename.
    if (p.exe.empty() || p.exe == p.name) return p.name;
    if (names_a_browser(p.exe) && !names_a_browser(p.name)) return p.exe;
    return p.name;
}

}  // namespace tarnwick
