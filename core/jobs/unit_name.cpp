/*
 * Checks on the text of a unit name alone; neither asks whether such a unit exists.
 */
#include "jobs/unit_name.h"

namespace tarnwick {

bool isValidServiceName(std::string_view name) {
    constexpr std::string_view kSuffix = ".service";
    if (name.size() <= kSuffix.size() || name.size() > 255) return false;
    if (!name.ends_with(kSuffix) || name.front() == '-') return false;
    for (char c : name) {
        const bool letterOrDigit =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letterOrDigit && c != ':' && c != '-' && c != '_' && c != '.' && c != '\\' &&
            c != '@') {
            return false;
        }
    }
    return true;
}

// isValidServiceName accepts "foo@.service" too, so a caller that wants a unit it can start has to
// ask both.
bool isTemplateName(std::string_view name) { return name.ends_with("@.service"); }

}  // namespace tarnwick
