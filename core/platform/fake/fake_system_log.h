#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/system_log.h"

namespace tarnwick {

// A SystemLog for tests: keeps every line with its category.
class FakeSystemLog : public SystemLog {
public:
    struct Line {
        std::string category;
        std::string text;
        friend bool operator==(const Line&, const Line&) = default;
    };

    void write(std::string_view category, std::string_view line) override;
    std::vector<Line> lines() const;

private:
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
};

}  // namespace tarnwick
