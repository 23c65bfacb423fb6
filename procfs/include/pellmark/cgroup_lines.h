#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::procfs {

// /proc/PID/cgroup has one "hierarchy-ID:controllers:path" line per hierarchy the process is in.
// The service manager (systemd) tracks processes by two of them: the unified hierarchy's "0::"
// line, and its own "name=systemd" hierarchy on a v1 or hybrid system. The controllers' own
// hierarchies (cpu, memory, ...) follow other rules and say nothing about units.

// The tracking paths of a cgroup text, in file order; other and malformed lines are skipped.
std::vector<std::string_view> serviceTrackingPaths(std::string_view cgroupText);

// The last component of a cgroup path ("/system.slice/cron.service" -> "cron.service"); empty
// for the root "/".
std::string_view cgroupLeaf(std::string_view path);

// Whether a process whose cgroup leaf is `leaf` is one of the service manager's own: a
// ".service" unit (of the system's manager or of a user's) or "init.scope" (pid 1 and each
// user's manager). Application instances are not, whether a desktop started them as a scope or
// as a service ("app-….scope", "app-….service", the names systemd's desktop conventions give
// them), and neither are login sessions ("session-N.scope") or anything else.
bool isServiceManagerUnit(std::string_view leaf);

// The unit of the service manager a process belongs to, judged from its cgroup text: the leaf of
// the first tracking path that is one of the service manager's own (see above); nullopt for an
// application instance, a session, an untracked process or unreadable text.
std::optional<std::string> serviceUnit(std::string_view cgroupText);

}  // namespace tarnwick::procfs
