// Today's date on a Windows host (see local_date.h).

#include "platform/win32/local_date.h"

#include "platform/win32/files.h"

namespace korva {

CalendarDay TodayLocal() {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  return CalendarDay{local.wMonth, local.wDay, local.wYear};
}

}  // namespace korva
