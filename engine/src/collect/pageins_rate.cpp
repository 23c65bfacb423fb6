/*
 * Turns a growing counter into a ten-minute figure by comparing two readings taken at different
 * times. note_pageins recalls the earlier reading, computes the figure and only then decides
 * whether the new reading replaces the old one. PageinsFile carries the reading between runs as
 * one line of text and treats whatever fails its checks as no reading, so a failure costs the
 * figure and nothing else.
 */
#include "collect/pageins_rate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <limits>

namespace tarnwick {

namespace {

// True only when the whole text is one number that fits: from_chars takes no sign or leading space
// here, and the end test refuses "12x".
bool parse_u64(std::string_view text, std::uint64_t& out) {
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// The folder exists, is a real folder (not a link) and belongs to this user.
bool private_folder(const std::string& folder) {
    // An existing folder is no failure here; the tests below decide whether it will do. Only the
    // last path component is created.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

std::optional<std::uint64_t> recent_pageins(const std::optional<PageinsReading>& earlier,
                                            const PageinsReading& now) {
    // The order tests must precede the subtractions, which would wrap around in unsigned
    // arithmetic.
    if (!earlier || now.at_ms < earlier->at_ms || now.count < earlier->count) return std::nullopt;
    const std::uint64_t gap_ms = now.at_ms - earlier->at_ms;
    if (gap_ms < k_pageins_shortest_ms || gap_ms > k_pageins_window_ms) return std::nullopt;
    // Floating point, because the difference times 600000 can exceed 64 bits. 5000 page-ins in
    // 60000 ms scale to 50000.
    const long double scaled = static_cast<long double>(now.count - earlier->count) *
                               static_cast<long double>(k_pageins_window_ms) /
                               static_cast<long double>(gap_ms);
    constexpr auto most = std::numeric_limits<std::uint64_t>::max();
    // Converting a floating value beyond the integer's range is undefined, so the result is capped
    // first.
    if (scaled >= static_cast<long double>(most)) return most;
    return static_cast<std::uint64_t>(scaled);
}

std::optional<PageinsReading> parse_pageins_reading(std::string_view text) {
    if (text.ends_with('\n')) text.remove_suffix(1);
    const auto space = text.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    PageinsReading r;
    // The split is at the first space; a second one lands in the time part and makes it fail.
    if (!parse_u64(text.substr(0, space), r.count) || !parse_u64(text.substr(space + 1), r.at_ms))
        return std::nullopt;
    return r;
}

std::optional<PageinsReading> PageinsFile::recall() {
    if (folder_.empty()) return std::nullopt;
    const std::string path = folder_ + "/pageins";
    // The runtime folder may be shared: only a regular file of this user's, that nobody else
    // may write, in a folder of this user's alone, is a reading of ours. O_NONBLOCK: another
    // user's FIFO under this name must never hold the run.
    if (!private_folder(folder_)) return std::nullopt;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
        (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    char buf[128];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    // A full buffer may mean that more follows, so it is refused. Two 20-digit numbers with space
    // and newline need only 42 bytes.
    if (n <= 0 || static_cast<std::size_t>(n) == sizeof buf) return std::nullopt;
    return parse_pageins_reading(std::string_view(buf, static_cast<std::size_t>(n)));
}

void PageinsFile::keep(const PageinsReading& reading) {
    if (folder_.empty() || !private_folder(folder_)) return;
    const std::string path = folder_ + "/pageins";
    const std::string temp = path + "." + std::to_string(::getpid()) + ".tmp";
    // The temporary file lies beside the target because rename cannot cross file systems. O_EXCL
    // refuses a name already present, and then nothing is kept.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const std::string text =
        std::to_string(reading.count) + " " + std::to_string(reading.at_ms) + "\n";
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    const bool closed = ::close(fd) == 0;
    // A short write counts as a failure too: the temporary file is removed and the previous
    // reading stays in place.
    if (!written || !closed || ::rename(temp.c_str(), path.c_str()) != 0) ::unlink(temp.c_str());
}

void note_pageins(Snapshot& s, PageinsMemory& memory, std::uint64_t now_ms) {
    if (!s.pageins) return;
    const PageinsReading now{*s.pageins, now_ms};
    const std::optional<PageinsReading> earlier = memory.recall();
    s.recent_pageins = recent_pageins(earlier, now);
    // A reading less than a second old gives no figure but still counts as usable. Replacing it
    // would let rapid checks keep the gap below a second for good.
    const bool usable = earlier && now.at_ms >= earlier->at_ms && now.count >= earlier->count &&
                        now.at_ms - earlier->at_ms <= k_pageins_window_ms;
    if (!usable || now.at_ms - earlier->at_ms >= k_pageins_renew_ms) memory.keep(now);
}

}  // namespace tarnwick
