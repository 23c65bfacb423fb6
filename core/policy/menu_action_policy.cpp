/*
 * Turns a menu click into showing the dashboard first and, for items that end processes, a
 * confirmation whose answer triggers the ending.
 */
#include "policy/menu_action_policy.h"

namespace tarnwick::MenuActionPolicy {

Route route(bool endsProcesses) {
    return endsProcesses ? Route::confirmWith(DashboardConfirm::closeAction)
                         : Route::showInDashboard();
}

void handle(bool endsProcesses, const std::function<void()>& show,
            const std::function<void(DashboardConfirm, Continuation)>& confirm,
            const std::function<void(bool force)>& end) {
    if (show) show();
    auto where = route(endsProcesses);
    if (!where.confirm || !confirm) return;
    // `end` is captured by copy, so the continuation stays usable after handle() has returned.
    confirm(*where.confirm, [end](int choice) {
        if (end) end(choice == 1);
    });
}

}  // namespace tarnwick::MenuActionPolicy
