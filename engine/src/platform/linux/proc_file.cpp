/*
 * Reads a whole file into a buffer that keeps its grown size between calls, so the text from one
 * read is overwritten by the next.
 */
#include "platform/linux/proc_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tarnwick {

bool FileBuffer::read_at(int dir_fd, const char* path) {
    size_ = 0;
    const int fd = ::openat(dir_fd, path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = true;
    for (;;) {
        // Doubling keeps what was read so far: 4096 full bytes become 8192, with room for 4096
        // more.
        if (size_ == bytes_.size()) bytes_.resize(bytes_.size() * 2);
        const std::size_t room = bytes_.size() - size_;
        const ssize_t n = ::read(fd, bytes_.data() + size_, room);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            size_ = 0;
            break;
        }
        size_ += static_cast<std::size_t>(n);
        if (static_cast<std::size_t>(n) < room) break;
    }
    ::close(fd);
    return ok;
}

bool FileBuffer::read(const std::string& path) { return read_at(AT_FDCWD, path.c_str()); }

}  // namespace tarnwick
