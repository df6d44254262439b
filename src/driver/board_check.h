#pragma once

#include <optional>

#include "platform/console.h"
#include "text/calendar_day.h"

namespace korva {

// korva --check: walks the phases of a run with files that are looked at but never
// written (each folder only tried with a file removed at once) and an interpreter that
// is looked for but never started, reports on the console's standard output what it
// found, and ends with the plain graph a run would write, for `day` when given, else
// for today. Gives 0 when a run would succeed; 1, with the run's reason line, when it
// would fail, and 1 alone when standard output is closed before the report ends.
int CheckBoard(Console& console, std::optional<CalendarDay> day);

}  // namespace korva
