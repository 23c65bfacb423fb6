#include "platform/linux/proc_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tarnwick {

namespace {

bool read_all(int fd, std::string& out) {
    out.clear();
    std::size_t used = 0;
    if (out.capacity() < 4096) out.reserve(4096);
    for (;;) {
        if (out.capacity() - used < 1024) out.reserve(out.capacity() * 2);
        out.resize(out.capacity());
        const ssize_t n = ::read(fd, out.data() + used, out.size() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            out.resize(used);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    out.resize(used);
    ::close(fd);
    return true;
}

}  // namespace

bool read_file_into(const std::string& path, std::string& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        out.clear();
        return false;
    }
    return read_all(fd, out);
}

bool read_file_at(int dir_fd, const char* relative_path, std::string& out) {
    const int fd = ::openat(dir_fd, relative_path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        out.clear();
        return false;
    }
    return read_all(fd, out);
}

}  // namespace tarnwick
