#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/temp_folder.h"

namespace tarnwick::testing {

// A folder of stand-in command-line tools (small shell scripts) to be used as the search path
// of the code under test. Every tool appends one line to a shared log when it runs: its name
// and its arguments joined by single spaces. What it answers is the rest of its script.
class StandInTools {
public:
    // A tool called `name` that records its call and then runs `body` (shell).
    void add(const std::string& name, const std::string& body) {
        const std::filesystem::path file = folder_.path() / name;
        std::ofstream(file) << "#!/bin/sh\nprintf '%s\\n' \"" << name << " $*\" >> '"
                            << log().string() << "'\n"
                            << body << "\n";
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    }
    // A file beside the tools that a body can print ("cat 'path'").
    std::string writeAnswer(const std::string& name, const std::string& text) const {
        folder_.write(name, text);
        return folder_ / name;
    }
    // A search path (the form of PATH) holding only these tools. The scripts themselves run
    // with this process's PATH, so they can use cat, kill and the like.
    std::string searchPath() const { return folder_.path().string(); }
    std::string path(const std::string& name) const { return folder_ / name; }

    // Every recorded call, oldest first.
    std::vector<std::string> calls() const {
        std::vector<std::string> lines;
        std::ifstream in(log());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

private:
    std::filesystem::path log() const { return folder_.path() / "calls.log"; }
    TempFolder folder_;
};

}  // namespace tarnwick::testing
