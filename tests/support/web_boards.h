#pragma once

// Boards whose web copies the tests look at: the reference board of the golden files,
// and a table of others, each about one thing a page must get right.

#include <string>
#include <vector>

#include "calllog/hour_tally.h"
#include "settings/control_file.h"
#include "text/calendar_day.h"

namespace korva::testing {

struct WebBoard {
  std::string name;  // for test messages and as the file name of its page
  ControlSettings settings;
  HourTally tally;
  CalendarDay day;
};

// "The Rusty Modem BBS" as tests/golden/rusty_modem.CBS and rusty_modem.html draw it.
WebBoard RustyModemBoard();

// The table: every colour name in every slot, the yellow rows, names that need escaping
// or hold control bytes, names that fill or overrun a terminal's row, the largest
// count, a day with no calls and one of no known year, and line 14 in every letter case.
std::vector<WebBoard> WebBoards();

// Whether a terminal shows the board's colour copy as the page shows it: not where the
// board name or the bar glyph holds a byte below 32 or byte 127, which a terminal may
// obey and the page shows as the glyph it is.
bool ShownAlikeByATerminal(const WebBoard& board);

// The web copy's bytes, and the colour copy's, of the board.
std::string WebPageOf(const WebBoard& board);
std::string ColourCopyOf(const WebBoard& board);

}  // namespace korva::testing
