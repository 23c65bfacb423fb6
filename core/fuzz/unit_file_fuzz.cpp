// Feeds arbitrary bytes to the systemd unit-file reader as a service and as each of its
// companions (timer, path unit, socket): whatever it gives must describe itself without trouble.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "jobs/unit_file.h"

using namespace tarnwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    UnitCompanions companions;
    companions.timerText = text;
    companions.pathText = text;
    companions.socketText = text;
    companions.pathUnitPath = "/fuzz/x.path";
    for (const UnitCompanions& with : {UnitCompanions{}, companions}) {
        const auto job =
            jobFromServiceUnit(text, "x.service", "/fuzz/x.service", JobScope::user, with);
        if (!job) continue;
        (void)job->triggers();
        (void)job->logPath();
    }
    (void)splitUnitCommandLine(text);
    (void)parseTimeSpanSeconds(text);
    return 0;
}
