#pragma once

// The kernel's log as /dev/kmsg hands it over, read only when asked and never waited on.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "pellmark/oom_log.h"

namespace tarnwick::procfs {

// The kernel's log (/dev/kmsg), read without waiting from where the last read stopped. Opened
// once, at its end: nothing logged before is ever read. Safe to share between threads.
class KernelLogCursor {
public:
    // At most this much is read per call: the kernel's whole ring is smaller.
    static constexpr std::size_t kMaxBytes = 4u << 20;

    explicit KernelLogCursor(std::string path = "/dev/kmsg");
    ~KernelLogCursor();
    KernelLogCursor(const KernelLogCursor&) = delete;
    KernelLogCursor& operator=(const KernelLogCursor&) = delete;

    // Whether the log could be opened (the kernel lets only some users read it).
    bool readable() const;
    // The out-of-memory kills logged since the last call.
    std::vector<procfs::KernelOomKill> readNew();

private:
    mutable std::mutex mutex_;
    int fd_ = -1;
    std::uint64_t lastSequence_ = 0;
    std::string partial_;  // a record cut by the end of a read (a plain file in tests)
    KernelOomLog log_;     // a burst's lines may arrive over two reads
};

}  // namespace tarnwick::procfs
