#pragma once

namespace korva {

// A day of the year, as the call log's day key and the graphs name it. The year plays
// no part in which lines count; it is known where the host's clock gave the day, and 0
// where only a month and a day were given (--day 12-24).
struct CalendarDay {
  int month;     // 1 to 12
  int day;       // 1 to 31
  int year = 0;  // such as 2027; 0 when not known
};

}  // namespace korva
