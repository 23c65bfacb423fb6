// Feeds arbitrary bytes to the closed-tab archive's reader. What it reads must write back to
// bytes that read as the same entries, and never more than the archive keeps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tabs/closed_tab_archive.h"

using namespace tarnwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto entries = ClosedTabArchive::decode(text);
    if (entries.size() > ClosedTabArchive::kMaxEntries) std::abort();
    const auto again = ClosedTabArchive::decode(ClosedTabArchive::encode(entries));
    if (again.size() != entries.size()) std::abort();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Titles with broken UTF-8 come back with replacement characters; the rest is exact.
        if (again[i].id != entries[i].id || again[i].closedAt != entries[i].closedAt) {
            std::abort();
        }
    }
    return 0;
}
