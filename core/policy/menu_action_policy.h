#pragma once

#include <functional>
#include <optional>

#include "policy/dashboard_confirm.h"

namespace tarnwick {

// A menu item that would end processes never acts directly: it opens the dashboard and asks there.
namespace MenuActionPolicy {

// Where a menu item leads: a confirmation of the given kind, or only the dashboard.
struct Route {
    std::optional<DashboardConfirm> confirm;  // nullopt: show in the dashboard

    static Route confirmWith(DashboardConfirm kind) { return Route{kind}; }
    static Route showInDashboard() { return Route{std::nullopt}; }
    friend bool operator==(const Route&, const Route&) = default;
};

// confirm(closeAction) for an item that ends processes, else showInDashboard.
Route route(bool endsProcesses);

using Continuation = std::function<void(int choice)>;

// Always calls `show`; for an item that ends processes also `confirm` with closeAction, whose
// answer calls `end` with force for the second choice ("Force quit") and without for the first.
void handle(bool endsProcesses, const std::function<void()>& show,
            const std::function<void(DashboardConfirm, Continuation)>& confirm,
            const std::function<void(bool force)>& end);

}  // namespace MenuActionPolicy
}  // namespace tarnwick
