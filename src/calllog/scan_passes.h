#pragma once

// The plans of the scan's passes over the call log, for the scan itself and for the
// benchmark that times each alone.

#include <cstdint>

#include "calllog/pass_plan.h"
#include "text/calendar_day.h"

namespace korva {

// The one read: counts the log's lines N and today's lines T, and tallies the
// answered calls among them.
PassPlan OneReadPlan(CalendarDay today);

// Pass 2, when the log changed after the one read: counts today's lines T among
// exactly N lines.
PassPlan TodayCountPlan(std::uint64_t lines, CalendarDay today);

// Pass 3: reads exactly N lines again and tallies the answered calls among the first
// T lines of today.
PassPlan TallyPlan(std::uint64_t lines, CalendarDay today, std::uint64_t lines_of_today);

}  // namespace korva
