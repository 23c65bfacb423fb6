// Feeds arbitrary bytes to the reader of "systemctl show" output: every block it finds becomes a
// unit state without trouble, whatever the numbers say (restart counts at the ends of the range,
// exit codes and signals out of range).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "jobs/unit_state.h"

using namespace tarnwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto& block : UnitState::blocks(text)) {
        const UnitState unit = UnitState::fromProperties(block);
        (void)UnitState::lastExit(block);
        (void)unit;
    }
    return 0;
}
