#include "calllog/scan_passes.h"

#include "calllog/log_format.h"

namespace korva {

PassPlan OneReadPlan(CalendarDay today) {
  PassPlan plan;
  plan.key = DayKey(today);
  plan.tally_answered = true;
  return plan;
}

PassPlan TodayCountPlan(std::uint64_t lines, CalendarDay today) {
  PassPlan plan;
  plan.line_limit = lines;
  plan.key = DayKey(today);
  return plan;
}

PassPlan TallyPlan(std::uint64_t lines, CalendarDay today, std::uint64_t lines_of_today) {
  // What the tally needs of each line of today is taken as it streams past, so no
  // line is kept; should the log have been rewritten to hold more lines of today than
  // were counted, the surplus is left out.
  PassPlan plan = TodayCountPlan(lines, today);
  plan.most_lines_of_today = lines_of_today;
  plan.tally_answered = true;
  return plan;
}

}  // namespace korva
