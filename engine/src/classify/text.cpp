/*
 * Byte-level helpers that fold, trim, split and search ASCII text, plus two that step through
 * UTF-8 sequences. The functions returning a string_view slice the caller's buffer without
 * copying, so their results live only as long as that buffer, while those returning std::string
 * own their text. None of them keeps state between calls.
 */
#include "classify/text.h"

namespace tarnwick {

std::string lower_ascii(std::string_view s) {
    std::string out(s);
    for (auto& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// '\t' to '\r' is the run 9 to 13: tab, line feed, vertical tab, form feed and carriage return. No
// locale takes part.
bool is_ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view trim_ascii(std::string_view s) {
    while (!s.empty() && is_ascii_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_ascii_space(s.back())) s.remove_suffix(1);
    return s;
}

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

std::vector<std::string_view> split_whitespace(std::string_view s) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && is_ascii_space(s[i])) ++i;
        const std::size_t start = i;
        while (i < s.size() && !is_ascii_space(s[i])) ++i;
        // Trailing white space leaves i equal to start at the end of the text; the test keeps that
        // empty word out, so "a b " gives two words.
        if (i > start) words.push_back(s.substr(start, i - start));
    }
    return words;
}

std::string_view first_word(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && is_ascii_space(s[i])) ++i;
    std::size_t end = i;
    while (end < s.size() && !is_ascii_space(s[end])) ++end;
    return s.substr(i, end - i);
}

std::string_view after_last(std::string_view s, char sep) {
    const auto pos = s.rfind(sep);
    return pos == std::string_view::npos ? s : s.substr(pos + 1);
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += sep;
        out += parts[i];
    }
    return out;
}

std::string utf8_prefix(std::string_view s, std::size_t max_chars) {
    std::size_t chars = 0;
    std::size_t i = 0;
    while (i < s.size()) {
        // Continuation bytes (10xxxxxx) belong to the character before them.
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            // Stopping only at the next lead byte keeps the last character whole: one character of
            // "éa" ends at byte 2.
            if (chars == max_chars) break;
            ++chars;
        }
        ++i;
    }
    return std::string(s.substr(0, i));
}

bool valid_utf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // The length test comes first, so a sequence cut off by the end of the text is refused
        // before its missing bytes are read.
        if (len == 0 || i + len > s.size()) return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 0x2) return false;
        }
        i += len;
    }
    return true;
}

}  // namespace tarnwick
