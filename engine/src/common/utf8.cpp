/*
 * Counts and cuts text by skipping continuation bytes, so both functions need valid UTF-8.
 */
#include "common/utf8.h"

namespace tarnwick {

std::size_t scalar_count(std::string_view text) {
    std::size_t n = 0;
    for (const char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    }
    return n;
}

std::size_t prefix_bytes(std::string_view text, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            // Checked only at a first byte: "éa" with count 1 gives 2, never half a character.
            if (seen == count) return i;
            ++seen;
        }
    }
    return text.size();
}

}  // namespace tarnwick
