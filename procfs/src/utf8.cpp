#include "pellmark/utf8.h"

#include <cstdint>
#include <cstring>

namespace tarnwick {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the well-formed sequence that starts at `i`, or 0 with `bad` set to the length
// of the maximal ill-formed subpart there (at least 1).
std::size_t wellFormedLength(std::string_view s, std::size_t i, std::size_t& bad) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    bad = 1;
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;  // the range allowed for the second byte
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // no overlong forms
        if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    } else {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (i + k >= s.size()) return 0;
        const unsigned char b = byte(i + k);
        const bool fits = k == 1 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xBF);
        if (!fits) return 0;
        bad = k + 1;
    }
    return length;
}

}  // namespace

std::size_t asciiPrefix(std::string_view bytes) {
    std::size_t i = 0;
    // Eight bytes at a time while none has its high bit set.
    while (i + 8 <= bytes.size()) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        if (word & 0x8080808080808080ULL) break;
        i += 8;
    }
    while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
    return i;
}

bool isValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        i += asciiPrefix(bytes.substr(i));
        if (i >= bytes.size()) break;
        std::size_t bad = 0;
        const std::size_t length = wellFormedLength(bytes, i, bad);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

void appendReplacingInvalidUtf8(std::string& out, std::string_view bytes) {
    out.reserve(out.size() + bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t j = i + asciiPrefix(bytes.substr(i));
        out.append(bytes.substr(i, j - i));
        i = j;
        if (i >= bytes.size()) break;
        std::size_t bad = 0;
        const std::size_t length = wellFormedLength(bytes, i, bad);
        if (length > 0) {
            out.append(bytes.substr(i, length));
            i += length;
        } else {
            // One replacement per maximal ill-formed subpart: the lead byte and the continuation
            // bytes that were still acceptable.
            out.append(kReplacement);
            i += bad;
        }
    }
}

std::string replacingInvalidUtf8(std::string_view bytes) {
    std::string out;
    appendReplacingInvalidUtf8(out, bytes);
    return out;
}

namespace {

std::string printable(std::string_view text, bool keepLineFeeds) {
    std::string out;
    out.reserve(text.size());
    const auto byte = [&](std::size_t k) {
        return k < text.size() ? static_cast<unsigned char>(text[k]) : 0;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = byte(i);
        std::size_t width = 0;  // the bytes of a character to replace
        if ((c < 0x20 && !(keepLineFeeds && c == '\n')) || c == 0x7F) {
            width = 1;
        } else if (c == 0xC2 && byte(i + 1) >= 0x80 && byte(i + 1) <= 0x9F) {
            width = 2;  // C1
        } else if (c == 0xD8 && byte(i + 1) == 0x9C) {
            width = 2;  // U+061C ARABIC LETTER MARK
        } else if (c == 0xE2 && byte(i + 1) == 0x80 &&
                   (byte(i + 2) == 0x8E || byte(i + 2) == 0x8F ||
                    (byte(i + 2) >= 0xAA && byte(i + 2) <= 0xAE))) {
            width = 3;  // U+200E, U+200F, U+202A..U+202E
        } else if (c == 0xE2 && byte(i + 1) == 0x81 && byte(i + 2) >= 0xA6 && byte(i + 2) <= 0xA9) {
            width = 3;  // U+2066..U+2069
        }
        if (width == 0) {
            out += static_cast<char>(c);
        } else {
            out += kReplacement;
            i += width - 1;
        }
    }
    return out;
}

}  // namespace

std::string printableText(std::string_view text) { return printable(text, false); }

std::string printableLines(std::string_view text) { return printable(text, true); }

}  // namespace tarnwick
