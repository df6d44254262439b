#pragma once

// The plans of the scan's three passes over the call log, for the scan itself and for
// the benchmark that times each pass alone.

#include <cstdint>

#include "calllog/log_pass.h"
#include "platform/local_date.h"

namespace korva {

// Pass 1: counts the log's lines N.
PassPlan LineCountPlan();

// Pass 2: counts today's lines T among exactly N lines.
PassPlan TodayCountPlan(std::uint64_t lines, CalendarDay today);

// Pass 3: reads exactly N lines again and tallies the answered calls among the first
// T lines of today.
PassPlan TallyPlan(std::uint64_t lines, CalendarDay today, std::uint64_t lines_of_today);

}  // namespace korva
