#pragma once

// What the kernel logs when it ends the test helper in a small memory cgroup, as /dev/kmsg hands
// it out (Linux 6.x wording, captured on this project's machines), for tests of the readers of
// that log; and appending to a file as the kernel appends to its log.

#include <filesystem>
#include <fstream>
#include <string>

namespace tarnwick::testing {

inline const std::string kHelperOomKillRecords =
    "6,416,364997941,-;oom-kill:constraint=CONSTRAINT_MEMCG,nodemask=(null),cpuset=/,"
    "mems_allowed=0,oom_memcg=/t,task_memcg=/t,task=pellmark-test-h,pid=4242,uid=0\n"
    "3,417,364997962,-;Memory cgroup out of memory: Killed process 4242 (pellmark-test-h) "
    "total-vm:70000kB, anon-rss:65536kB, file-rss:0kB, shmem-rss:0kB, UID:0 pgtables:132kB "
    "oom_score_adj:0\n";

inline void appendToFile(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::app | std::ios::binary) << text;
}

}  // namespace tarnwick::testing
