#include "common/atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <system_error>

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

// A temporary file older than this cannot belong to a save that is still running.
constexpr auto kStaleTemporaryAge = std::chrono::minutes(1);
// Symbolic links followed before giving up, as the kernel does (ELOOP).
constexpr int kMaxLinkHops = 40;

// Closes a descriptor on every path out.
class OwnedFd {
public:
    explicit OwnedFd(int fd) : fd_(fd) {}
    ~OwnedFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    int get() const { return fd_; }
    // Closes now and reports the status (a delayed write error surfaces here).
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

std::string errnoText() { return std::strerror(errno); }

const char* fileTypeWords(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

std::string capText(std::size_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

FileRead readFailure(FileReadProblem problem, std::string error) {
    FileRead out;
    out.problem = problem;
    out.error = std::move(error);
    return out;
}

// Where a write to `path` must go: the file a chain of symbolic links ends at (which need not
// exist yet), or `path` itself when it is no link.
std::optional<fs::path> writeTarget(const fs::path& path, std::string& error) {
    fs::path current = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        std::error_code ec;
        const auto status = fs::symlink_status(current, ec);
        if (status.type() != fs::file_type::symlink) return current;
        fs::path next = fs::read_symlink(current, ec);
        if (ec) {
            error = "cannot follow the link " + current.string() + ": " + ec.message();
            return std::nullopt;
        }
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    error = "too many levels of links at " + path.string();
    return std::nullopt;
}

// Removes temporary files of earlier saves of `name` that a crash left in `folder`: the names
// mkstemp makes from ".<name>.XXXXXX".
void removeStaleTemporaries(const fs::path& folder, const std::string& name) {
    const std::string prefix = "." + name + ".";
    const auto before = fs::file_time_type::clock::now() - kStaleTemporaryAge;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (entry.size() != prefix.size() + 6 || entry.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        std::error_code entryError;
        if (!it->is_regular_file(entryError) || entryError) continue;
        const auto written = it->last_write_time(entryError);
        if (entryError || written > before) continue;
        fs::remove(it->path(), entryError);
    }
}

}  // namespace

FileRead readRegularFile(const fs::path& path, std::size_t maxBytes) {
    // O_NONBLOCK: opening a named pipe must not wait for a writer.
    OwnedFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return readFailure(FileReadProblem::missing, path.string() + " does not exist");
        }
        return readFailure(FileReadProblem::unreadable,
                           "cannot read " + path.string() + ": " + errnoText());
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        return readFailure(FileReadProblem::unreadable,
                           "cannot read " + path.string() + ": " + errnoText());
    }
    if (!S_ISREG(st.st_mode)) {
        return readFailure(FileReadProblem::notRegular,
                           path.string() + " is " + fileTypeWords(st.st_mode));
    }
    const auto tooLarge = [&] {
        return readFailure(FileReadProblem::tooLarge,
                           path.string() + " is larger than " + capText(maxBytes));
    };
    if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > maxBytes) return tooLarge();

    std::string bytes;
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t used = 0;
    for (;;) {
        // One byte of room beyond the cap tells a file that grew past it.
        if (bytes.size() - used < 4096 && bytes.size() <= maxBytes) {
            bytes.resize(std::min(maxBytes + 1, std::max<std::size_t>(bytes.size() * 2, 4096)));
        }
        if (used == bytes.size()) return tooLarge();
        const ssize_t n = ::read(fd.get(), bytes.data() + used, bytes.size() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            return readFailure(FileReadProblem::unreadable,
                               "cannot read " + path.string() + ": " + errnoText());
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
        if (used > maxBytes) return tooLarge();
    }
    bytes.resize(used);
    FileRead out;
    out.bytes = std::move(bytes);
    return out;
}

std::optional<std::string> readWholeFile(const fs::path& path, std::size_t maxBytes) {
    return std::move(readRegularFile(path, maxBytes).bytes);
}

std::optional<std::string> writeFileAtomically(const fs::path& path, std::string_view contents) {
    std::string error;
    const auto target = writeTarget(path, error);
    if (!target) return error;

    std::error_code ec;
    const fs::path folder = target->parent_path();
    if (!folder.empty()) {
        fs::create_directories(folder, ec);
        if (ec) return "cannot create " + folder.string() + ": " + ec.message();
    }
    const fs::path folderOrHere = folder.empty() ? fs::path(".") : folder;

    mode_t mode = kNewFileMode;
    if (struct stat st{}; ::stat(target->c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return target->string() + " is a directory";
        // A device or a named pipe (reached directly or through a link) is never replaced by a
        // regular file: as root that could be /dev/null itself.
        if (!S_ISREG(st.st_mode)) return target->string() + " is " + fileTypeWords(st.st_mode);
        mode = st.st_mode & 07777;
    }
    removeStaleTemporaries(folderOrHere, target->filename().string());

    std::string tmpl = (folderOrHere / ("." + target->filename().string() + ".XXXXXX")).string();
    OwnedFd fd(::mkstemp(tmpl.data()));
    if (fd.get() < 0) {
        return "cannot create a temporary file beside " + target->string() + ": " + errnoText();
    }
    const auto fail = [&](const std::string& what) {
        ::unlink(tmpl.c_str());
        return std::optional<std::string>(what + " " + target->string() + ": " + errnoText());
    };
    if (::fchmod(fd.get(), mode) != 0) return fail("cannot set the permissions of");
    const char* p = contents.data();
    std::size_t left = contents.size();
    while (left > 0) {
        const ssize_t n = ::write(fd.get(), p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("cannot write");
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::fsync(fd.get()) != 0) return fail("cannot write");
    if (!fd.close()) return fail("cannot write");
    if (::rename(tmpl.c_str(), target->c_str()) != 0) return fail("cannot replace");

    // The rename is durable only once the folder itself is on disk.
    OwnedFd dir(::open(folderOrHere.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0 && ::fsync(dir.get()) != 0 && errno == EIO) {
        return "cannot sync " + folderOrHere.string() + ": " + errnoText();
    }
    return std::nullopt;
}

std::optional<std::string> appendWholeLine(const fs::path& path, std::string_view line) {
    // Read access only to look at the last byte. O_NONBLOCK: a named pipe at the path is
    // refused below instead of waiting for a peer.
    OwnedFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
                      kNewFileMode));
    if (fd.get() < 0) return "cannot open " + path.string() + ": " + errnoText();
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return "cannot inspect " + path.string() + ": " + errnoText();
    if (!S_ISREG(st.st_mode)) return path.string() + " is " + fileTypeWords(st.st_mode);
    // Writers in this and other processes take turns, so the size read below stays the end of
    // the file until this line is written (or cut back off).
    // A holder that never lets go (any process that can open the file) costs a bounded wait and
    // a failed write, never a thread.
    const auto giveUpAt = std::chrono::steady_clock::now() + kAppendLockWait;
    while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR)
            return "cannot lock " + path.string() + ": " + errnoText();
        if (std::chrono::steady_clock::now() >= giveUpAt)
            return "cannot lock " + path.string() + ": another process holds it";
        ::usleep(5000);
    }
    if (::fstat(fd.get(), &st) != 0) return "cannot inspect " + path.string() + ": " + errnoText();
    const off_t before = st.st_size;

    std::string text;
    if (before > 0) {
        char last = '\n';
        if (::pread(fd.get(), &last, 1, before - 1) == 1 && last != '\n') text += '\n';
    }
    text.append(line);

    ssize_t written;
    do {
        written = ::write(fd.get(), text.data(), text.size());
    } while (written < 0 && errno == EINTR);
    if (written == static_cast<ssize_t>(text.size())) {
        if (!fd.close()) return "cannot write " + path.string() + ": " + errnoText();
        return std::nullopt;
    }
    const std::string why = written < 0 ? errnoText() : "the disk took only part of the line";
    if (written > 0 && ::ftruncate(fd.get(), before) != 0) {
        return "cannot write " + path.string() + " (" + why +
               ") nor cut the partial line back off: " + errnoText();
    }
    return "cannot write " + path.string() + ": " + why;
}

}  // namespace tarnwick
