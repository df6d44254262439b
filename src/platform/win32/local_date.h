#pragma once

// Today's date, the one thing korva asks of the clock: the system's own local date.

#include "text/calendar_day.h"

namespace korva {

// The system's own local date: the C runtime would read TZ, and it understands only
// the POSIX form ("EST5EDT"); a zone name such as "Europe/Berlin", which a board's
// environment may well hold, it silently takes for UTC. TZ names no file here, so
// there is never a note on the zone.
CalendarDay TodayLocal();

}  // namespace korva
