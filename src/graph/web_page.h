#pragma once

// The web copy's page: the colour graph's cells as text, the day's counts as a table,
// the board's name and the day, in one UTF-8 file that a web server may serve as it is.

#include <vector>

#include "calllog/hour_tally.h"
#include "graph/ansi_screen.h"
#include "text/calendar_day.h"
#include "text/text.h"

namespace korva {

// The whole page, its lines ended by LF alone: it is a web server's file, not a DOS
// one, every HTML parser reads either end alike, and the <pre>'s rows then hold no CR.
Text WebPage(const std::vector<ScreenRow>& rows, const Text& board_name, const HourTally& tally,
             CalendarDay day);

}  // namespace korva
