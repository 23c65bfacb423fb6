#pragma once

#include <QString>
#include <string>

namespace tarnwick {

// `text` with zero-width spaces in every run without spaces longer than 24 characters, after each
// '/' and at least every 12 characters, never inside a surrogate pair: the chances to break a line
// that a wrapped label showing a text from outside (a path, a name of hundreds of letters) is
// given, so it never widens its column. For display only: the text as given stays the label's
// accessible name.
QString breakableText(const QString& text);

// The core speaks UTF-8 std::string; Qt widgets speak QString.
inline QString qs(const std::string& text) { return QString::fromStdString(text); }

}  // namespace tarnwick
