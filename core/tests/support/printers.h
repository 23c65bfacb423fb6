/*
 * Prints process rows and location targets in readable form when a GoogleTest check fails.
 * GoogleTest finds PrintTo by argument-dependent lookup, so each overload must stay in the
 * namespace of the type it prints.
 */
#pragma once

#include <ostream>

#include "actions/process_location.h"
#include "process/process_row.h"

namespace tarnwick {

// Readable failure output for rows.
inline void PrintTo(const ProcessRow& row, std::ostream* out) {
    *out << "{pid " << row.pid << ", ppid " << row.ppid << ", " << row.rssMB << " MB, cpu "
         << row.cpu << ", '" << row.elapsed << "', '" << row.command << "', '" << row.name << "'}";
}

namespace ProcessLocation {
inline void PrintTo(const Target& target, std::ostream* out) {
    if (target.kind == Target::Kind::app) {
        *out << "app(" << target.pid << ")";
    } else {
        *out << "file(" << target.path << ")";
    }
}
}  // namespace ProcessLocation

}  // namespace tarnwick
