#pragma once

#include <ostream>

#include "process/process_row.h"

namespace tarnwick {

// Readable failure output for rows.
inline void PrintTo(const ProcessRow& row, std::ostream* out) {
    *out << "{pid " << row.pid << ", ppid " << row.ppid << ", " << row.rssMB << " MB, cpu " << row.cpu << ", '"
         << row.elapsed << "', '" << row.command << "', '" << row.name << "'}";
}

}  // namespace tarnwick
