#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

// Writes the whole file through a temporary file in the same folder and a rename, so readers
// see the old contents or the new ones, never a mix. Creates the folder when it is missing.
// Returns an error text on failure; the old file is then left as it was.
std::optional<std::string> writeFileAtomically(const std::filesystem::path& path,
                                               std::string_view contents);

// Reads a whole file; nullopt when it does not exist or cannot be read.
std::optional<std::string> readWholeFile(const std::filesystem::path& path);

}  // namespace tarnwick
