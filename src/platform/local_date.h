#pragma once

// Today's date, the one thing korva asks of the clock.

#include "text/calendar_day.h"
#include "text/text.h"

namespace korva {

// The local date: on POSIX hosts in the zone TZ gives, on Windows the system's own.
CalendarDay TodayLocal();

// Why the time zone is not the one the environment names (TZ naming something that is
// not a zone file, so UTC is used), or an empty text when it is.
Text TimeZoneNote();

}  // namespace korva
