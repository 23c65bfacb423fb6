#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// A reusable buffer for whole /proc files. /proc reports no sizes and hands over everything it
// has in one read when the buffer is large enough, so a read that does not fill the buffer is
// taken as the end of the file; a full buffer grows and reads on.
class FileBuffer {
public:
    // Reads the file at `path` relative to the directory `dir_fd` (or absolute); false when it
    // cannot be opened or read, with the text left empty.
    bool read_at(int dir_fd, const char* path);
    bool read(const std::string& path);
    std::string_view text() const { return {bytes_.data(), size_}; }

private:
    std::vector<char> bytes_ = std::vector<char>(4096);
    std::size_t size_ = 0;
};

}  // namespace tarnwick
