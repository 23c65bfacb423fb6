// Feeds arbitrary bytes to the readers of "dpkg-query -S" and "dpkg-query -W" output and to the
// judgement of what the operating system ships.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "jobs/package_owners.h"

using namespace tarnwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto owners = PackageOwners::ownersFromSearch(text);
    const auto priorities = PackageOwners::prioritiesFromList(text);
    for (const auto& [path, package] : owners) {
        const auto priority = priorities.find(package);
        (void)PackageOwners::isOperatingSystemPackage(
            package, priority == priorities.end() ? std::string_view() : priority->second, path);
        (void)PackageOwners::mergedUsrAlias(path);
    }
    return 0;
}
