/*
 * Writes a whole buffer to a descriptor by looping over write, whose single call may accept only
 * part of it.
 */
#include "output/stream_write.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tarnwick {

std::optional<std::string> write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            // Nothing was written in this case, so the same bytes are tried again.
            if (errno == EINTR) continue;
            return std::string(std::strerror(errno));
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return std::nullopt;
}

}  // namespace tarnwick
