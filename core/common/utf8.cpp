/*
 * Checks and repairs UTF-8 one sequence at a time. The sign of sequenceLength carries the verdict:
 * a positive count is accepted, a negative one is refused by isValidUtf8 or replaced as a unit by
 * replacingInvalidUtf8. The count is never zero, so both loops always advance.
 */
#include "common/utf8.h"

#include <cstddef>
#include <cstdint>

namespace tarnwick {
namespace {

// Length of the well-formed sequence starting at `i`, or the length of the maximal ill-formed
// subpart as a negative number (at least -1).
int sequenceLength(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
    const std::uint8_t b0 = byte(i);
    if (b0 < 0x80) return 1;
    int need = 0;
    // These bounds apply to the second byte only: E0 and F0 raise the lower one to exclude
    // overlong forms, ED lowers the upper one to exclude surrogates, and F4 to stop at U+10FFFF.
    std::uint8_t lo = 0x80;
    std::uint8_t hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return -1;
    }
    for (int k = 1; k <= need; ++k) {
        if (i + static_cast<std::size_t>(k) >= s.size()) return -k;
        const std::uint8_t b = byte(i + static_cast<std::size_t>(k));
        const std::uint8_t low = (k == 1) ? lo : 0x80;
        const std::uint8_t high = (k == 1) ? hi : 0xBF;
        // The offending byte is not counted: E2 82 41 returns -2, and 41 is then read afresh as
        // "A".
        if (b < low || b > high) return -k;
    }
    return need + 1;
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        int n = sequenceLength(bytes, i);
        if (n < 0) return false;
        i += static_cast<std::size_t>(n);
    }
    return true;
}

std::string replacingInvalidUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        int n = sequenceLength(bytes, i);
        if (n > 0) {
            out.append(bytes.substr(i, static_cast<std::size_t>(n)));
            i += static_cast<std::size_t>(n);
        } else {
            out += "\xEF\xBF\xBD";
            i += static_cast<std::size_t>(-n);
        }
    }
    return out;
}

}  // namespace tarnwick
