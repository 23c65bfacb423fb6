#pragma once

#include <string>

namespace tarnwick {

// The application's one size text: from 1024 MB on "%.1f GB" of the gigabytes; below, the
// megabytes rounded to a whole number (halves away from zero) and " MB". 1023.6 gives
// "1024 MB" because the switch to gigabytes is decided before rounding.
std::string fmtMB(double megabytes);

}  // namespace tarnwick
