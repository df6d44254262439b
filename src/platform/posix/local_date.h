#pragma once

// Today's date, the one thing korva asks of the clock: the local date in the zone TZ
// names.

#include "text/calendar_day.h"
#include "text/text.h"

namespace korva {

class LocalClock {
 public:
  // Settles the zone for the process: a TZ that names something other than a zone file
  // (a named pipe would keep the run waiting before its first line) gives UTC.
  LocalClock();

  CalendarDay Today() const;

  // Why the time zone is not the one the environment names, or an empty text when it
  // is.
  const Text& ZoneNote() const { return zone_note_; }

 private:
  Text zone_note_;
};

}  // namespace korva
