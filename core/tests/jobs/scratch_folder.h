#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/atomic_file.h"
#include "common/uuid.h"

namespace tarnwick::testing {

// A fresh temporary folder, removed with everything in it when the test ends.
class ScratchFolder {
public:
    ScratchFolder()
        : path_(std::filesystem::temp_directory_path() / ("pellmark-c3-" + Uuid::random().toString())) {
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string operator/(std::string_view name) const { return (path_ / name).string(); }

    void write(std::string_view relative, std::string_view contents) const {
        writeFileAtomically(path_ / relative, contents);
    }

private:
    std::filesystem::path path_;
};

inline std::string fixture(std::string_view relative) {
    return readWholeFile(std::filesystem::path(CORE_FIXTURES_DIR) / relative).value_or("<missing fixture>");
}

}  // namespace tarnwick::testing
