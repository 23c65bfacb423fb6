#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pellmark/proc_stat.h"

namespace tarnwick::procfs {

// A reusable buffer for whole /proc files. /proc reports no sizes and hands over everything it
// has in one read when the buffer is large enough, so a read that does not fill the buffer is
// taken as the end of the file; a full buffer grows and reads on.
class FileBuffer {
public:
    // Enough for every /proc file a reader here asks for; a command line is read up to
    // kMaxCommandLineBytes.
    static constexpr std::size_t kMaxBytes = 4u << 20;
    static constexpr std::size_t kMaxCommandLineBytes = 128u << 10;

    // Reads the file at `path`, relative to the directory `dirFd` (or absolute), at most
    // `maxBytes` of it (the rest is left unread, as ps leaves the rest of a long command line);
    // false when it cannot be opened or read, with the text left empty.
    bool readAt(int dirFd, const char* path, std::size_t maxBytes = kMaxBytes);
    bool read(const std::string& path);
    std::string_view text() const { return {bytes_.data(), size_}; }

private:
    std::vector<char> bytes_ = std::vector<char>(4096);
    std::size_t size_ = 0;
};

// The process directories under a /proc root ("/proc", or a fixture tree in tests), opened once
// so that each read is relative to it. Every read of a process answers nothing (false, nullopt)
// when the process has gone or cannot be read: the table changes while it is read.
class ProcRoot {
public:
    explicit ProcRoot(std::string path = "/proc");
    ~ProcRoot();
    ProcRoot(const ProcRoot&) = delete;
    ProcRoot& operator=(const ProcRoot&) = delete;

    // Whether the root could be opened (an unreadable table proves nothing about any process).
    bool isOpen() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }

    // The numeric entries (process ids, none below 1), ascending: one listing of the directory.
    std::vector<std::int32_t> pids() const;

    // Reads the file `name` of process `pid` ("stat", "cgroup", "cmdline", ...) into `buffer`.
    // A process's "cmdline" is read up to FileBuffer::kMaxCommandLineBytes, any other file up to
    // FileBuffer::kMaxBytes: any user may start a process with megabytes of arguments.
    bool read(std::int32_t pid, const char* name, FileBuffer& buffer) const;
    // Reads a file of the root itself ("uptime", "meminfo", "pressure/memory").
    bool read(const char* name, FileBuffer& buffer) const;

    // The parsed /proc/PID/stat of `pid`.
    std::optional<ProcStat> stat(std::int32_t pid, FileBuffer& buffer) const;
    std::optional<ProcStat> stat(std::int32_t pid) const;

    // Calls `visit(pid, text)` for every process whose file `name` can be read, pids ascending;
    // the text lives in `buffer` until the next read.
    template <class Visit>
    void eachFile(const char* name, FileBuffer& buffer, Visit visit) const {
        for (const std::int32_t pid : pids()) {
            if (read(pid, name, buffer)) visit(pid, buffer.text());
        }
    }
    // Calls `visit(pid, stat)` for every process whose stat can be read, pids ascending.
    template <class Visit>
    void eachStat(FileBuffer& buffer, Visit visit) const {
        for (const std::int32_t pid : pids()) {
            if (auto parsed = stat(pid, buffer)) visit(pid, *parsed);
        }
    }

private:
    std::string path_;
    int fd_ = -1;
};

// A decimal process id as /proc names its directories ("1234"; no sign, no leading zero).
std::optional<std::int32_t> pidFromEntryName(std::string_view name);

}  // namespace tarnwick::procfs
