/*
 * Visits copies of the stored processes, so visitors cannot alter the originals.
 */
#include "platform/fake/fake_system_probe.h"

namespace tarnwick {

void FakeSystemProbe::read_processes(const ProcessVisitor& visit) {
    for (auto p : processes) visit(p);
}

}  // namespace tarnwick
