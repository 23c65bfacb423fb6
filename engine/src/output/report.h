#pragma once

#include <string>

#include "model.h"

namespace tarnwick {

// The human-readable report, built as one string to be written with a single write: the
// level and headline, then reasons, "What's using memory" and "Do this" when there are any.
std::string text_report(const Advice& advice);

}  // namespace tarnwick
