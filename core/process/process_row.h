#pragma once

#include <string>

#include "platform/pid.h"

namespace tarnwick {

// One process as the process table lists it, in ps's columns, with memory and CPU. Identified by
// its pid.
struct ProcessRow {
    Pid pid = 0;
    Pid ppid = 0;
    double rssMB = 0;  // resident size in MiB, or the physical footprint once `fetch` could read it
    double cpu = 0;    // the %cpu column as printed
    std::string elapsed;  // the etime column exactly as printed; never parsed
    std::string command;  // the comm column, inner spaces kept (the kernel's short name on Linux)
    std::string name;     // the text after the last "/" of `command`
    bool ended = false;   // a zombie: it has ended and waits for its parent to collect it, so
                          // there is nothing left to signal

    Pid id() const { return pid; }
    friend bool operator==(const ProcessRow&, const ProcessRow&) = default;
};

// One entry of a tree listing: the row and its indentation depth (0 for roots).
struct TreeEntry {
    ProcessRow row;
    int depth = 0;
    friend bool operator==(const TreeEntry&, const TreeEntry&) = default;
};

}  // namespace tarnwick
