#pragma once

#include <QString>
#include <string>

namespace tarnwick {

// The core speaks UTF-8 std::string; Qt widgets speak QString.
inline QString qs(const std::string& text) { return QString::fromStdString(text); }

}  // namespace tarnwick
