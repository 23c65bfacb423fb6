#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <string>

namespace tarnwick {

// `text` with zero-width spaces in every run without spaces longer than 24 characters, after each
// '/' and at least every 12 characters, never inside a surrogate pair: the chances to break a line
// that a wrapped label showing a text from outside (a path, a name of hundreds of letters) is
// given, so it never widens its column. For display only: the text as given stays the label's
// accessible name.
QString breakableText(const QString& text);

// The one way a date is shown: the month's short name, in the order the locale's own short date
// puts day and month ("13 Dec 2026" or "Dec 13, 2026"); the year left out when `withYear` is
// false ("13 Dec", "Dec 13").
QString shownDate(const QDate& date, const QLocale& locale = QLocale(), bool withYear = true);
// The date as above, then the time in the locale's short form without seconds ("13 Dec 2026,
// 23:54").
QString shownDateTime(const QDateTime& at, const QLocale& locale = QLocale(), bool withYear = true);

// The core speaks UTF-8 std::string; Qt widgets speak QString.
inline QString qs(const std::string& text) { return QString::fromStdString(text); }

}  // namespace tarnwick
