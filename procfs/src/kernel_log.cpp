#include "pellmark/kernel_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tarnwick::procfs {

KernelLogCursor::KernelLogCursor(std::string path)
    : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
    // From the end: what the kernel logged before this moment is not news.
    if (fd_ >= 0 && ::lseek(fd_, 0, SEEK_END) < 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

KernelLogCursor::~KernelLogCursor() {
    if (fd_ >= 0) ::close(fd_);
}

bool KernelLogCursor::readable() const {
    std::lock_guard lock(mutex_);
    return fd_ >= 0;
}

std::vector<KernelOomKill> KernelLogCursor::readNew() {
    std::lock_guard lock(mutex_);
    if (fd_ < 0) return {};
    std::string text = std::move(partial_);
    partial_.clear();
    // /dev/kmsg hands over one record per read; a plain file hands over what fits.
    char buffer[16384];
    while (text.size() < kMaxBytes) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // EPIPE: records were overwritten before they were read; the next read goes on with the
        // oldest one left.
        if (n < 0 && errno == EPIPE) continue;
        break;  // 0 (a plain file's end) or EAGAIN (nothing more logged)
    }
    const auto lastNewline = text.rfind('\n');
    if (lastNewline == std::string::npos) {
        partial_ = std::move(text);
        return {};
    }
    partial_ = text.substr(lastNewline + 1);
    text.resize(lastNewline + 1);
    lastSequence_ = log_.addRecords(text, lastSequence_);
    return log_.takeKills();
}

}  // namespace tarnwick::procfs
