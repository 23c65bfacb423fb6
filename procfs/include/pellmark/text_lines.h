#pragma once

#include <optional>
#include <string_view>

namespace tarnwick::procfs {

// The lines of a text, one at a time, without their newlines; a last line without one counts.
//   for (Lines lines(text); const auto line = lines.next();) { ... *line ... }
class Lines {
public:
    explicit Lines(std::string_view text) : rest_(text) {}

    // The next line, or nullopt once the text is used up.
    std::optional<std::string_view> next() {
        if (rest_.empty()) return std::nullopt;
        const std::size_t end = rest_.find('\n');
        const std::string_view line = rest_.substr(0, end);
        rest_ = end == std::string_view::npos ? std::string_view{} : rest_.substr(end + 1);
        return line;
    }

private:
    std::string_view rest_;
};

}  // namespace tarnwick::procfs
