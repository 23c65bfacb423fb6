#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::testing {

// A fresh folder under the system's temporary folder, removed with everything in it when the
// object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string operator/(std::string_view name) const { return (path_ / name).string(); }

    // Writes `contents` (any bytes) to the relative path, creating folders on the way; the file
    // gets `perms` when given. Returns the file's full path.
    std::filesystem::path write(std::string_view relative, std::string_view contents,
                                std::optional<std::filesystem::perms> perms = std::nullopt) const;

private:
    std::filesystem::path path_;
};

}  // namespace tarnwick::testing
