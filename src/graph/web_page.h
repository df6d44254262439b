#pragma once

// The web copy's page: the colour graph's cells as text, the day's counts as a table,
// the board's name and the day, in one UTF-8 file that a web server may serve as it is.

#include <vector>

#include "calllog/hour_tally.h"
#include "graph/ansi_screen.h"
#include "text/calendar_day.h"
#include "text/text.h"

namespace korva {

// The style of every page, and the SHA-256 of its bytes (in base 64), which the page's
// Content-Security-Policy names as the one style it may apply.
extern const Text kPageStyle;
extern const Text kPageStyleHash;

// The class of the page's style that draws `colour` in the DOS palette ("green", "yellow").
Text ColourClass(ScreenColour colour);

// The bytes of `text` as the page's text: each byte the character a code-page-437 screen
// draws for it, and &, <, >, " and ' written as references, so that no byte of
// KORVA.CTL or the log can make markup.
Text PageText(const Text& text);

// "24 December 2027", or "24 December" where the year is not known (0). A month
// outside 1 to 12 or a day outside 1 to 31 is a RunFailure.
Text DayInWords(CalendarDay day);

// The day as a <time> element's machine-readable date: "2027-12-24", or the yearless
// "12-24" where the year is not known.
Text DayAsDatetime(CalendarDay day);

// The whole page, its lines ended by LF alone: it is a web server's file, not a DOS
// one, every HTML parser reads either end alike, and the <pre>'s rows then hold no CR.
Text WebPage(const std::vector<ScreenRow>& rows, const Text& board_name, const HourTally& tally,
             CalendarDay day);

}  // namespace korva
