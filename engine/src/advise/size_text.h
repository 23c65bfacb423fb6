#pragma once

#include <cstdint>
#include <string>

namespace tarnwick {

// "1.5 GB" from 1024 MB on (one decimal), else "812 MB".
std::string size_text(std::uint64_t mb);

}  // namespace tarnwick
