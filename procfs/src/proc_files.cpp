/*
 * Reads small files, above all those below a procfs root, into a reusable buffer and lists the
 * process ids found there. ProcRoot opens its directory once and resolves every later path against
 * that descriptor; its reads go through FileBuffer::readAt, and stat() passes the text on to
 * parseStat. A root that could not be opened yields an empty list and failed reads.
 */
#include "pellmark/proc_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace tarnwick::procfs {

bool FileBuffer::readAt(int dirFd, const char* path, std::size_t maxBytes) {
    // Reset first, so a failed open does not leave the size of an earlier read behind.
    size_ = 0;
    // Non-blocking: a FIFO named where a file was expected reads as empty instead of hanging.
    const int fd = ::openat(dirFd, path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = true;
    for (;;) {
        // Reaching the limit is not an error: the text is cut there and the call still succeeds.
        if (size_ >= maxBytes) break;
        if (size_ == bytes_.size()) bytes_.resize(std::min(bytes_.size() * 2, maxBytes));
        // A read that exactly fills this room says nothing about the end of the file, so the loop
        // goes round again and grows the buffer if the limit allows.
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

bool FileBuffer::read(const std::string& path) { return readAt(AT_FDCWD, path.c_str()); }

// Accepts only a whole decimal number without sign or leading zero: "42" gives 42, while "self",
// "0", "007" and "42a" give nullopt, as does a number too large for 32 bits.
std::optional<std::int32_t> pidFromEntryName(std::string_view name) {
    if (name.empty() || name.front() < '1' || name.front() > '9') return std::nullopt;
    std::int32_t pid = 0;
    const char* end = name.data() + name.size();
    auto [stop, error] = std::from_chars(name.data(), end, pid);
    if (error != std::errc{} || stop != end) return std::nullopt;
    return pid;
}

ProcRoot::ProcRoot(std::string path)
    : path_(std::move(path)), fd_(::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

ProcRoot::~ProcRoot() {
    if (fd_ >= 0) ::close(fd_);
}

std::vector<std::int32_t> ProcRoot::pids() const {
    std::vector<std::int32_t> out;
    if (fd_ < 0) return out;
    // The listing gets its own descriptor: closedir closes it, and the root stays open.
    const int listing = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return out;
    // On success the stream owns the descriptor; on failure it is still ours to close.
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return out;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (auto pid = pidFromEntryName(entry->d_name)) out.push_back(*pid);
    }
    ::closedir(dir);
    // readdir promises no order.
    std::sort(out.begin(), out.end());
    return out;
}

bool ProcRoot::read(std::int32_t pid, const char* name, FileBuffer& buffer) const {
    if (fd_ < 0 || pid < 1) return false;
    char path[96];
    const int n = std::snprintf(path, sizeof path, "%d/%s", static_cast<int>(pid), name);
    // A cut-off path could name a different file, so truncation fails the read.
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof path) return false;
    return buffer.readAt(fd_, path,
                         std::strcmp(name, "cmdline") == 0 ? FileBuffer::kMaxCommandLineBytes
                                                           : FileBuffer::kMaxBytes);
}

bool ProcRoot::read(const char* name, FileBuffer& buffer) const {
    return fd_ >= 0 && buffer.readAt(fd_, name);
}

// The caller supplies the buffer, so a loop over many processes can reuse one allocation.
std::optional<ProcStat> ProcRoot::stat(std::int32_t pid, FileBuffer& buffer) const {
    if (!read(pid, "stat", buffer)) return std::nullopt;
    return parseStat(buffer.text());
}

std::optional<ProcStat> ProcRoot::stat(std::int32_t pid) const {
    FileBuffer buffer;
    return stat(pid, buffer);
}

}  // namespace tarnwick::procfs
