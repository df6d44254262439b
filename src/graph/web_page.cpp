#include "graph/web_page.h"

#include <array>
#include <cstddef>
#include <string>

#include "graph/graph_parts.h"
#include "text/cp437_to_utf8.h"
#include "text/run_failure.h"

namespace korva {
namespace {

// The DOS palette, in the order of ScreenColour, with each colour's class.
struct PaletteColour {
  const char* class_name;
  const char* rgb;
};

constexpr std::array<PaletteColour, 16> kDosPalette = {{
    {"black", "#000000"},
    {"red", "#AA0000"},
    {"green", "#00AA00"},
    {"brown", "#AA5500"},
    {"blue", "#0000AA"},
    {"magenta", "#AA00AA"},
    {"cyan", "#00AAAA"},
    {"light-grey", "#AAAAAA"},
    {"dark-grey", "#555555"},
    {"light-red", "#FF5555"},
    {"light-green", "#55FF55"},
    {"yellow", "#FFFF55"},
    {"light-blue", "#5555FF"},
    {"light-magenta", "#FF55FF"},
    {"light-cyan", "#55FFFF"},
    {"white", "#FFFFFF"},
}};

constexpr std::array<const char*, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

Text PaletteRules() {
  Text rules;
  for (const PaletteColour& colour : kDosPalette) {
    rules += Text(".") + colour.class_name + "{color:" + colour.rgb + "}\n";
  }
  return rules;
}

// The graph keeps the terminal's look: light grey on black, one cell per character, no
// gap between rows for the frame's lines to break at.
Text PageStyle() {
  return "\nhtml{background:#000000;color:#AAAAAA}\n"
         "body{margin:1em;font-family:sans-serif}\n"
         "h1{font-size:1.5em}\n"
         "pre{font-family:\"DejaVu Sans Mono\",monospace;font-size:15px;line-height:1;"
         "overflow-x:auto}\n"
         "table{border-collapse:collapse;margin-top:1em;font-size:0.9em}\n"
         "caption{text-align:left;white-space:nowrap;padding-bottom:0.3em}\n"
         "th,td{border:1px solid #555555;padding:0 0.6em;text-align:right}\n" +
         PaletteRules();
}

// The SHA-256 of PageStyle(), in base 64: the page's policy lets that style alone apply.
// A changed style needs its new hash, which tests/web/check_pages.py names.
constexpr char kPageStyleSha256[] = "xUOz8XvhgwxXPwsydp4QBX/OTlUUSY8MmvI42DzQaJk=";

// The class of the style that draws `colour` in the DOS palette ("green", "yellow").
Text ColourClass(ScreenColour colour) {
  return kDosPalette.at(static_cast<std::size_t>(colour)).class_name;
}

// The bytes as the page's text: each the character a code-page-437 screen draws for
// it, and &, <, >, " and ' written as references, so that no byte of KORVA.CTL can make
// markup.
Text PageText(const Text& text) {
  Text escaped;
  for (const char byte : text) {
    switch (byte) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += byte;
    }
  }
  return Cp437GlyphsToUtf8(escaped);
}

Text TwoDigits(int number) {
  return (number < 10 ? "0" : "") + NumberText(static_cast<std::uint64_t>(number));
}

void RequireRealDay(CalendarDay day) {
  if (day.month < 1 || day.month > 12 || day.day < 1 || day.day > 31 || day.year < 0) {
    throw RunFailure("the web copy cannot name the day " + std::to_string(day.month) + "-" +
                     std::to_string(day.day) + ": no year has it");
  }
}

// "24 December 2027", or "24 December" where the year is not known (0).
Text DayInWords(CalendarDay day) {
  RequireRealDay(day);
  const Text day_and_month = NumberText(static_cast<std::uint64_t>(day.day)) + " " +
                             kMonthNames[static_cast<std::size_t>(day.month - 1)];
  return day.year == 0 ? day_and_month
                       : day_and_month + " " + NumberText(static_cast<std::uint64_t>(day.year));
}

// The day as a <time> element's date: "2027-12-24", or the yearless "12-24" where the
// year is not known.
Text DayAsDatetime(CalendarDay day) {
  RequireRealDay(day);
  const Text month_and_day = TwoDigits(day.month) + "-" + TwoDigits(day.day);
  if (day.year == 0) {
    return month_and_day;
  }
  const Text year = NumberText(static_cast<std::uint64_t>(day.year));
  return Text(year.size() < 4 ? 4 - year.size() : 0, '0') + year + "-" + month_and_day;
}

// The heading names the board as the graph's title does, and reads as a sentence
// without one.
Text Heading(const Text& board_name) {
  const Text title = "Daily Korva Graph";
  return StrippedOfSpaces(board_name).empty() ? title : title + " for " + PageText(board_name);
}

Text TimeElement(CalendarDay day) {
  return "<time datetime=\"" + DayAsDatetime(day) + "\">" + DayInWords(day) + "</time>";
}

// The policy lets in nothing but the page's own style, named by its hash rather than
// every inline style: no script, no image, font or frame from anywhere, no <base> and
// no form. (Framing by other pages a <meta> policy cannot forbid; a server can.)
Text Head(const Text& board_name, CalendarDay day) {
  return "<head>\n"
         "<meta charset=\"utf-8\">\n"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
         "style-src 'sha256-" +
         Text(kPageStyleSha256) +
         "'; base-uri 'none'; form-action 'none'\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<title>" +
         Heading(board_name) + ", " + DayInWords(day) +
         "</title>\n"
         "<style>" +
         PageStyle() + "</style>\n</head>\n";
}

// One row of cells: each run of one colour a span of that colour's class.
Text PreformattedRow(const ScreenRow& row) {
  Text text;
  for (std::size_t start = 0; start < row.size();) {
    std::size_t end = start;
    Text glyphs;
    while (end < row.size() && row[end].colour == row[start].colour) {
      glyphs += row[end++].glyph;
    }
    text +=
        "<span class=\"" + ColourClass(row[start].colour) + "\">" + PageText(glyphs) + "</span>";
    start = end;
  }
  return text + "\n";
}

// A screen reader reads the table instead of the picture the cells make.
Text Graph(const std::vector<ScreenRow>& rows) {
  Text pre =
      "<pre role=\"img\" aria-label=\"The day's calls as a bar graph; the table below gives each "
      "hour's count\">\n";
  for (const ScreenRow& row : rows) {
    pre += PreformattedRow(row);
  }
  return pre + "</pre>\n";
}

Text CountsTable(const HourTally& tally) {
  Text table =
      "<table>\n<caption>Answered calls by hour</caption>\n"
      "<thead><tr><th scope=\"col\">Hour</th><th scope=\"col\">Calls</th></tr></thead>\n"
      "<tbody>\n";
  for (int hour = 1; hour <= 24; ++hour) {
    table += "<tr data-hour=\"" + NumberText(static_cast<std::uint64_t>(hour)) +
             "\"><th scope=\"row\">" + HourNumber(hour) + HourWord(hour) + "</th><td>" +
             NumberText(tally.Calls(hour)) + "</td></tr>\n";
  }
  return table + "</tbody>\n</table>\n";
}

}  // namespace

Text WebPage(const std::vector<ScreenRow>& rows, const Text& board_name, const HourTally& tally,
             CalendarDay day) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n" + Head(board_name, day) + "<body>\n<h1>" +
         Heading(board_name) + "</h1>\n<p>Answered calls of " + TimeElement(day) +
         ", hour by hour.</p>\n" + Graph(rows) + CountsTable(tally) + "</body>\n</html>\n";
}

}  // namespace korva
