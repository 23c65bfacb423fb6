#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/atomic_file.h"

namespace tarnwick::testing {

// The text of a file under the core tests' fixtures folder.
inline std::string fixture(std::string_view relative) {
    return readWholeFile(std::filesystem::path(CORE_FIXTURES_DIR) / relative)
        .value_or("<missing fixture>");
}

}  // namespace tarnwick::testing
