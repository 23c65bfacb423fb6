/*
 * Answers questions about processes from maps that a test fills by pid, with one shared lookup for
 * the optional facts.
 */
#include "platform/fake/fake_process_facts.h"

namespace tarnwick {
namespace {

// Returns a copy of the entry, or nullopt for a pid the test did not set up.
template <class Map>
std::optional<typename Map::mapped_type> lookup(const Map& map, Pid pid) {
    if (auto it = map.find(pid); it != map.end()) return it->second;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> FakeProcessFacts::executablePath(Pid pid) const {
    return lookup(executables, pid);
}

std::optional<std::vector<std::string>> FakeProcessFacts::arguments(Pid pid) const {
    return lookup(argumentVectors, pid);
}

std::optional<std::string> FakeProcessFacts::workingDirectory(Pid pid) const {
    return lookup(workingDirectories, pid);
}

std::optional<std::uint64_t> FakeProcessFacts::footprintBytes(Pid pid) const {
    return lookup(footprints, pid);
}

// A pid without an entry is responsible for itself, so this always has an answer.
Pid FakeProcessFacts::responsiblePid(Pid pid) const {
    return lookup(responsible, pid).value_or(pid);
}

std::uint32_t FakeProcessFacts::currentUserId() const { return userId; }

}  // namespace tarnwick
