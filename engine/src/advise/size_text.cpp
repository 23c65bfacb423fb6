#include "advise/size_text.h"

// Placeholder until the advice texts land.
namespace tarnwick {

std::string size_text(std::uint64_t mb) { return std::to_string(mb) + " MB"; }

}  // namespace tarnwick
