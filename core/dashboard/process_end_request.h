#pragma once

#include <string>
#include <vector>

#include "process/process_row.h"

namespace tarnwick {

// A request from the consumer table to end processes of one application.
struct ProcessEndRequest {
    std::vector<ProcessRow> processes;
    std::string appName;
    bool tabs = false;  // ends a browser's heaviest tab processes

    // The confirmation title: End the 3 heaviest tabs in "Chrome"? / End "node" (pid 812)? /
    // End 4 processes in "Slack"?
    std::string title() const;

    friend bool operator==(const ProcessEndRequest&, const ProcessEndRequest&) = default;
};

}  // namespace tarnwick
