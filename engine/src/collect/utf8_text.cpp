/*
 * Repairs, trims, counts and cuts UTF-8 text. Only utf8_lossy takes arbitrary bytes; the other
 * public functions find character boundaries by the continuation-byte pattern and rely on valid
 * input. The trimmed and cut results are views into the argument, so its storage must outlive
 * them.
 */
#include "collect/utf8_text.h"

#include <cstdint>

namespace tarnwick {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Reads the sequence starting at `i`: returns its length when it is well formed, else 0 and sets
// `bad` to the length of its maximal ill-formed prefix (at least 1), which becomes one U+FFFD.
// Overlong forms, surrogates and code points above U+10FFFF are ill-formed.
std::size_t sequence_length(std::string_view s, std::size_t i, std::size_t& bad) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    bad = 1;
    if (b0 < 0x80) return 1;
    std::size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    // C0 and C1 could only start overlong forms, so they fall through to the final else together
    // with stray continuation bytes and F5 to FF.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        // These limits on the second byte reject overlong forms after E0 and F0, surrogates after
        // ED, and values above U+10FFFF after F4.
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t k = 1; k < len; ++k) {
        if (i + k >= s.size()) return 0;
        const auto b = static_cast<unsigned char>(s[i + k]);
        const bool fits = k == 1 ? (b >= lo && b <= hi) : (b & 0xC0) == 0x80;
        if (!fits) return 0;
        // For E2 82 41 the second byte fits and sets bad to 2, then 41 fails: one replacement
        // covers two bytes and the "A" is kept.
        bad = k + 1;
    }
    return len;
}

// Decodes the code point at `i` of valid UTF-8 and its length.
char32_t decode_at(std::string_view s, std::size_t i, std::size_t& len) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        len = 1;
        return b0;
    }
    len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : 2;
    // A cut-off sequence must not be read past the end; U+FFFD is no space, so trimming stops
    // there.
    if (i + len > s.size()) {
        len = 1;
        return 0xFFFD;
    }
    // The shift leaves the lead byte's payload bits: for E3 80 80 the mask is 0x0F, giving 3, then
    // 0xC0, then 0x3000.
    char32_t cp = b0 & (0x3F >> (len - 1));
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return cp;
}

bool is_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t bad = 1;
        const std::size_t len = sequence_length(bytes, i, bad);
        if (len == 0) {
            out += kReplacement;
            i += bad;
            continue;
        }
        out.append(bytes.substr(i, len));
        i += len;
    }
    return out;
}

std::string_view trim_unicode(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t len = 0;
        if (!is_space(decode_at(text, begin, len))) break;
        begin += len;
    }
    std::size_t end = text.size();
    // Each round steps back to a lead byte before decoding. Text that is all white space has begin
    // at its end already, so the result is empty.
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && is_continuation(text[start])) --start;
        std::size_t len = 0;
        if (!is_space(decode_at(text, start, len))) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::size_t utf8_length(std::string_view text) {
    std::size_t n = 0;
    for (char c : text) n += is_continuation(c) ? 0 : 1;
    return n;
}

std::string_view utf8_prefix(std::string_view text, std::size_t count) {
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        if (!is_continuation(text[i])) {
            // Tested only at a character's first byte, so the continuation bytes of the last
            // wanted character are still included.
            if (count == 0) break;
            --count;
        }
    }
    return text.substr(0, i);
}

}  // namespace tarnwick
