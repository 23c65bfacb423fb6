#pragma once

#include <cstdint>
#include <string>

namespace tarnwick {

// "45s", "12m", "2h5m": how long something has been running.
std::string duration_text(std::uint64_t secs);

}  // namespace tarnwick
