#include "snapshot/refresh_cadence.h"

#include <chrono>

namespace tarnwick {

RefreshScope RefreshCadence::next(const CadenceInputs& in) const {
    if (!in.lastFullAt) return RefreshScope::full;
    if (in.level != StallLevel::ok || in.pressureTriggered || in.somethingOpen ||
        in.growthWatching) {
        return RefreshScope::full;
    }
    const double since = std::chrono::duration<double>(in.now - *in.lastFullAt).count();
    // A clock set back counts as due, so a full inventory is never put off for long.
    if (since < 0 || since >= fullInventorySeconds_) return RefreshScope::full;
    return RefreshScope::systemOnly;
}

}  // namespace tarnwick
