#pragma once

#include <string>
#include <string_view>

namespace tarnwick {

// `text` with every occurrence of `what` removed (left to right, not overlapping).
inline std::string removingAll(std::string text, std::string_view what) {
    if (what.empty()) return text;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at))
        text.erase(at, what.size());
    return text;
}

}  // namespace tarnwick
