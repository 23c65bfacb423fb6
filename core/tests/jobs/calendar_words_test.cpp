/*
 * Checks how calendarWords turns a systemd calendar expression into an English schedule, and which
 * expressions it hands back untouched. One table pairs each input with the exact text expected,
 * and a single loop compares them. Listed hours share the one minute that follows, so 6,12,18:30
 * becomes 06:30, 12:30 and 18:30.
 */
#include <gtest/gtest.h>

#include "jobs/calendar_words.h"

namespace tarnwick {
namespace {

TEST(CalendarWords, CommonShapesInWordsAndTheRestAsWritten) {
    // The rows that expect their own input back guard against words that would drop part of a
    // schedule: 06:00:30 carries seconds, and Mon *-*-05 ties a weekday to a day of the month.
    const struct {
        const char* expression;
        const char* words;
    } rows[] = {
        {"*-*-* 6,18:00", "daily at 06:00 and 18:00"},
        {"*-*-* 06:00:00", "daily at 06:00"},
        {"*-*-* 6,12,18:30", "daily at 06:30, 12:30 and 18:30"},
        {"03:15", "daily at 03:15"},
        {"  daily  ", "daily at 00:00"},
        {"minutely", "every minute"},
        {"hourly", "every hour"},
        {"weekly", "weekly on Monday at 00:00"},
        {"monthly", "monthly on the 1st at 00:00"},
        {"annually", "yearly on January 1 at 00:00"},
        {"Mon..Fri 09:30", "Monday to Friday at 09:30"},
        {"Sat,Sun 10:00", "Saturday and Sunday at 10:00"},
        {"mon,wednesday *-*-* 07:00:00", "Monday and Wednesday at 07:00"},
        {"*-*-01 04:00", "monthly on the 1st at 04:00"},
        {"*-*-22 04:00", "monthly on the 22nd at 04:00"},
        {"*-*-13 04:00", "monthly on the 13th at 04:00"},
        {"*-*-* *:00:00", "every hour at :00"},
        {"*:15", "every hour at :15"},
        // Not worded: exactly as written.
        {"*:0/15", "*:0/15"},
        {"*-*-* 06:00:30", "*-*-* 06:00:30"},
        {"2026-12-24 18:00", "2026-12-24 18:00"},
        {"*-12-* 18:00", "*-12-* 18:00"},
        {"Mon *-*-05 08:00", "Mon *-*-05 08:00"},
        {"Funday 08:00", "Funday 08:00"},
        {"*-*-* 25:00", "*-*-* 25:00"},
        {"*-*-* 6..18:00", "*-*-* 6..18:00"},
        {"Mon", "Mon"},
        {"*-*-* 06:00 Europe/Berlin", "*-*-* 06:00 Europe/Berlin"},
        {"", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(calendarWords(row.expression), row.words) << row.expression;
}

}  // namespace
}  // namespace tarnwick
