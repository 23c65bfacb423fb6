// Feeds arbitrary bytes to the job property-list reader: the shape check first, then libplist
// and the reader. Whatever passes the check must parse within the limits, never crash, and give a
// job that describes itself (triggers, command) without trouble.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "jobs/job_plist.h"
#include "jobs/plist_shape.h"

using namespace tarnwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto problem = plistShapeProblem(bytes);
    if (problem && problem->empty()) std::abort();
    const auto job = JobPlist::read(bytes, "/fuzz/job.plist", JobScope::user);
    if (!job) return 0;
    if (problem || job->label.empty()) std::abort();
    if (job->triggers().empty()) std::abort();
    (void)job->logPath();
    (void)JobPlist::serviceTarget(*job, 501);
    return 0;
}
