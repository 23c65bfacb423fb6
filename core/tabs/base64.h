#pragma once

#include <string>
#include <string_view>

namespace tarnwick {

// Standard Base64 (RFC 4648 alphabet with "+" and "/"), with "=" padding and no line breaks.
std::string base64Encode(std::string_view bytes);

}  // namespace tarnwick
