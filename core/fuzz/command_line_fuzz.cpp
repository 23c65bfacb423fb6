// Feeds arbitrary bytes to the engine's cleaning of a process's command line: the bytes are
// split as /proc/PID/cmdline is (NUL between arguments). Whatever the arguments, the cleaned line
// is bounded and valid UTF-8, and the cost stays linear in the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "collect/command_line.h"
#include "common/utf8.h"

using namespace tarnwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> argv(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            argv.emplace_back();
        } else {
            argv.back().push_back(static_cast<char>(data[i]));
        }
    }
    const std::string cmd = clean_command_line(argv);
    if (!isValidUtf8(cmd)) std::abort();
    // The head of the line (200 scalar values, "...") and at most four carried arguments, each
    // at most 4112 bytes before invalid bytes become U+FFFD (three bytes each).
    if (cmd.size() > 200 * 4 + 3 + 4 * (3 * (16 + 4096) + 1)) std::abort();
    return 0;
}
