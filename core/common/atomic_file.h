#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

// The product's own files (the ledger, the closed-tab archive, the action trace) and the files
// it reads from elsewhere (job property lists, unit files) are read and written only here, so
// that every one of them gets the same care: only regular files are read, never more than a cap;
// a file written whole replaces the old one atomically; a line appended is there whole or not at
// all.

// Reading more than this by default would be a sign of something other than our own small files.
inline constexpr std::size_t kDefaultReadCapBytes = 16u << 20;

enum class FileReadProblem {
    none,
    missing,     // nothing at the path (or a folder on the way is missing)
    notRegular,  // a directory, a named pipe, a device or a socket (also behind a link)
    tooLarge,    // a regular file larger than the cap
    unreadable,  // permissions, I/O errors
};

struct FileRead {
    std::optional<std::string> bytes;  // the whole file when it could be read
    FileReadProblem problem = FileReadProblem::none;
    // Says what is at the path in words ("… is a directory", "… is a named pipe", "… is larger
    // than 1.0 MiB", "cannot read …: Permission denied"); empty when read.
    std::string error;

    explicit operator bool() const { return bytes.has_value(); }
};

// Reads a regular file of at most `maxBytes` bytes. Never blocks on a named pipe and never reads
// a device: the file is opened without waiting and its type checked before anything is read.
FileRead readRegularFile(const std::filesystem::path& path,
                         std::size_t maxBytes = kDefaultReadCapBytes);

// Reads a whole regular file of at most `maxBytes` bytes; nullopt when it does not exist, is no
// regular file, is larger, or cannot be read.
std::optional<std::string> readWholeFile(const std::filesystem::path& path,
                                         std::size_t maxBytes = kDefaultReadCapBytes);

// The permissions a file gets when this program creates it: what it writes (settings, the
// stall ledger, the trace, the history) is the user's own business.
inline constexpr unsigned kNewFileMode = 0600;
// How long an append waits for another writer's lock before it gives up.
inline constexpr std::chrono::milliseconds kAppendLockWait{2000};

// Writes the whole file through a temporary file in the same folder and a rename, so readers
// see the old contents or the new ones, never a mix; the folder is synced after the rename so
// the new name survives a power cut. Creates the folder when it is missing. A file that exists
// keeps its permissions (a new one gets kNewFileMode); a symbolic link is written through, to the
// file it points at, and stays a link. A temporary file of this name left behind by a crash (older
// than a minute) is removed. Returns an error text on failure; the old file is then left as it
// was.
std::optional<std::string> writeFileAtomically(const std::filesystem::path& path,
                                               std::string_view contents);

// Appends `line` (which should end with a line feed) to a regular file, creating it and
// not its folder (a new file gets kNewFileMode): in one write, under an exclusive lock waited for
// at most kAppendLockWait, so that concurrent writers never
// interleave. A write that comes up short is cut back off, so the file never keeps half a line;
// a file whose last line was left unfinished (a crash, a full disk) gets a line feed first, so
// the new line is never glued to it. Returns an error text on failure.
std::optional<std::string> appendWholeLine(const std::filesystem::path& path,
                                           std::string_view line);

}  // namespace tarnwick
