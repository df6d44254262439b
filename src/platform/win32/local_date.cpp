// Today's date on a Windows host: the system's own local date.

#include "platform/local_date.h"

#include "platform/preparation.h"
#include "platform/win32/files.h"

namespace korva {

// The zone is the system's own; nothing in the environment can make it unsafe to read.
void PrepareLocalDate() {}

// The system's own local date: the C runtime would read TZ, and it understands only
// the POSIX form ("EST5EDT"); a zone name such as "Europe/Berlin", which a board's
// environment may well hold, it silently takes for UTC.
CalendarDay TodayLocal() {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  return CalendarDay{local.wMonth, local.wDay, local.wYear};
}

// The local date comes from the system's own zone; TZ names no file here.
Text TimeZoneNote() {
  return Text();
}

}  // namespace korva
