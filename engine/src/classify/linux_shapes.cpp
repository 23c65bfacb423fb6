#include "classify/linux_shapes.h"

#include "classify/display_name.h"
#include "classify/predicates.h"
#include "common/text.h"

namespace tarnwick {

namespace {

bool names_a_browser(std::string_view name) { return is_browser(display_name(name).name); }

}  // namespace

bool adopted(const ProcInfo& p) { return p.ppid == 1 || p.adopted; }

bool is_renderer(const ProcInfo& p) {
    return p.renderer_arg || contains(lower_ascii(p.name), "renderer");
}

bool is_extension_process(const ProcInfo& p) {
    return p.extension_arg || contains(lower_ascii(p.name), "extension");
}

std::string_view classification_name(const ProcInfo& p) {
    if (p.name.empty()) return p.exe;
    // Most processes are named after their executable; only a differing name can be a rename.
    if (p.exe.empty() || p.exe == p.name) return p.name;
    if (names_a_browser(p.exe) && !names_a_browser(p.name)) return p.exe;
    return p.name;
}

}  // namespace tarnwick
