#pragma once

#include <string>
#include <string_view>

namespace tarnwick {

// A systemd calendar expression (a timer's OnCalendar=) in words, for the background list:
// "*-*-* 6,18:00" is "daily at 06:00 and 18:00", "Mon..Fri 09:30" is "Monday to Friday at
// 09:30", "weekly" is "weekly on Monday at 00:00". The common shapes are worded (the shorthands,
// weekdays as lists and ranges, every day or one day of the month, hours as lists with one
// minute); anything else comes back exactly as written, which is never wrong.
std::string calendarWords(std::string_view expression);

}  // namespace tarnwick
