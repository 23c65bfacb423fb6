#pragma once

#include <cstdint>
#include <string>

namespace tarnwick {

// "1.5 GB" from 1024 MB on (one decimal), else "812 MB".
std::string size_text(std::uint64_t mb);

// A float in advice texts with `decimals` (0 or 1) digits after the point, rounded to nearest
// with ties to even: fixed_text(2.5, 0) is "2", fixed_text(80.0, 0) is "80".
std::string fixed_text(double value, int decimals);

}  // namespace tarnwick
