#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

// The scheme of an address ("https" of "https://x"), when it begins with one followed by ":".
std::optional<std::string> urlScheme(std::string_view url);

// The host of an address with an authority ("mail.example.com" of
// "https://u@Mail.example.com:443/x"), percent-decoded, case kept; nullopt when the address has no
// scheme, no authority or an empty host.
std::optional<std::string> urlHost(std::string_view url);

// True when the text is a link that can be opened: a scheme, and no white space or control
// characters anywhere.
bool isOpenableLink(std::string_view url);

}  // namespace tarnwick
