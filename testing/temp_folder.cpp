/*
 * Makes the folder with mkdtemp, keeps its path for the writes that follow, and deletes the tree
 * by that path in the destructor.
 */
#include "testing/temp_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace tarnwick::testing {

TempFolder::TempFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "pellmark-test-XXXXXX").string();
    // mkdtemp replaces the X's in the string's own buffer, so pattern holds the real name
    // afterwards.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempFolder::write(std::string_view relative, std::string_view contents,
                                        std::optional<std::filesystem::perms> perms) const {
    const auto file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
        if (!out) throw std::runtime_error("could not write " + file.string());
    }
    // The scope above has closed the stream, so a file made executable here can be run at once.
    if (perms) std::filesystem::permissions(file, *perms);
    return file;
}

}  // namespace tarnwick::testing
