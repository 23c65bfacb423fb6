/*
 * Gives a test a temporary folder with paths as strings, and loads shared fixtures from the folder
 * CORE_FIXTURES_DIR names at build time.
 */
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/atomic_file.h"
#include "tests/support/helper_processes.h"

namespace tarnwick::testing {

// A temporary folder for one test, with small helpers to fill it.
class ScratchFolder {
public:
    const std::filesystem::path& path() const { return folder_.path(); }
    std::string operator/(std::string_view name) const { return (path() / name).string(); }

    void write(std::string_view relative, std::string_view contents) const {
        writeFileAtomically(path() / relative, contents);
    }

private:
    TempFolder folder_;
};

inline std::string fixture(std::string_view relative) {
    // An unreadable file yields this marker instead of empty text, which a parser would accept as
    // valid input.
    return readWholeFile(std::filesystem::path(CORE_FIXTURES_DIR) / relative)
        .value_or("<missing fixture>");
}

}  // namespace tarnwick::testing
