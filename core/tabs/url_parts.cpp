/*
 * Splits addresses by plain text scanning and checks whether one is fit to be opened. The host
 * lookup builds on the scheme lookup and narrows a view step by step, copying only at the end.
 */
#include "tabs/url_parts.h"

namespace tarnwick {
namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percentDecoded(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a "%" with two hex digits after it is decoded: "%41" gives 4 * 16 + 1 = 65, "A". A
        // cut-off "%4" or a "%zz" is copied unchanged.
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
            hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

std::optional<std::string> urlScheme(std::string_view url) {
    if (url.empty() || !isAlpha(url.front())) return std::nullopt;
    for (size_t i = 1; i < url.size(); ++i) {
        const char c = url[i];
        if (c == ':') return std::string(url.substr(0, i));
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> urlHost(std::string_view url) {
    auto scheme = urlScheme(url);
    if (!scheme) return std::nullopt;
    std::string_view rest = url.substr(scheme->size() + 1);
    if (!rest.starts_with("//")) return std::nullopt;
    rest.remove_prefix(2);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // The path is already cut off, so an "@" there does not count. The last one ends the user
    // part: "a@b@host" leaves "host".
    if (size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    std::string_view host;
    if (authority.starts_with("[")) {
        // An IPv6 address contains colons itself, so the brackets mark its end: "[::1]:80" gives
        // "::1".
        size_t close = authority.find(']');
        host =
            close == std::string_view::npos ? authority.substr(1) : authority.substr(1, close - 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    if (host.empty()) return std::nullopt;
    return percentDecoded(host);
}

bool isOpenableLink(std::string_view url) {
    if (!urlScheme(url)) return false;
    for (char c : url) {
        // Where char is signed, bytes of non-ASCII text are negative and would pass for control
        // characters without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F) return false;
    }
    return true;
}

}  // namespace tarnwick
