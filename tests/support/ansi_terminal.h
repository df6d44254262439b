#pragma once

// How an 80-column ANSI terminal with the DOS palette shows the colour copy, read here
// the plainest way, to judge the web copy's cells against; and a reader of the web
// copy's <pre> and style, to find those cells in the page.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "text/cp437_to_utf8.h"

namespace korva::testing {

struct TerminalCell {
  char byte;
  int colour;  // 0 to 15: ANSI's eight colours, then their bright forms
  bool operator==(const TerminalCell& other) const {
    return byte == other.byte && colour == other.colour;
  }
};
using TerminalRow = std::vector<TerminalCell>;

// The file cut into lines at CR LF; each line's "ESC [ n;n... m" set the colour (0 light
// grey and not bold, 1 bold, which makes it bright, 30 to 37 a colour) and every other
// byte is a cell; a line gives a row for each 80 cells it has begun, and one at least.
inline std::vector<TerminalRow> TerminalRows(const std::string& file) {
  std::vector<TerminalRow> rows;
  int colour = 7;
  bool bold = false;
  std::size_t start = 0;
  for (std::size_t end; (end = file.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string line = file.substr(start, end - start);
    TerminalRow cells;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const std::size_t m = line.find_first_not_of("0123456789;", i + 2);
      if (line.compare(i, 2, "\x1B[") == 0 && m != std::string::npos && line[m] == 'm') {
        for (std::size_t p = i + 2; p < m; p = line.find_first_of(";m", p) + 1) {
          const int parameter = std::atoi(line.c_str() + p);
          if (parameter == 0) {
            colour = 7;
            bold = false;
          }
          bold = bold || parameter == 1;
          colour = parameter >= 30 && parameter <= 37 ? parameter - 30 : colour;
        }
        i = m;
        continue;
      }
      cells.push_back({line[i], bold ? colour + 8 : colour});
    }
    std::size_t at = 0;
    do {
      rows.emplace_back(
          cells.begin() + static_cast<std::ptrdiff_t>(at),
          cells.begin() + static_cast<std::ptrdiff_t>(std::min(at + 80, cells.size())));
      at += 80;
    } while (at < cells.size());
  }
  return rows;
}

// The colours of the DOS palette by their number.
inline const std::array<std::string, 16> kDosColours = {
    "#000000", "#AA0000", "#00AA00", "#AA5500", "#0000AA", "#AA00AA", "#00AAAA", "#AAAAAA",
    "#555555", "#FF5555", "#55FF55", "#FFFF55", "#5555FF", "#FF55FF", "#55FFFF", "#FFFFFF"};

// The character a code-page-437 screen draws for the byte, as UTF-8.
inline std::string GlyphOf(char byte) {
  static const char* const kLow[32] = {
      " ",      "\u263A", "\u263B", "\u2665", "\u2666", "\u2663", "\u2660", "\u2022",
      "\u25D8", "\u25CB", "\u25D9", "\u2642", "\u2640", "\u266A", "\u266B", "\u263C",
      "\u25BA", "\u25C4", "\u2195", "\u203C", "\u00B6", "\u00A7", "\u25AC", "\u21A8",
      "\u2191", "\u2193", "\u2192", "\u2190", "\u221F", "\u2194", "\u25B2", "\u25BC"};
  const auto value = static_cast<unsigned char>(byte);
  if (value < 32) {
    return kLow[value];
  }
  return value == 127 ? "\u2302" : Cp437ToUtf8(std::string(1, byte));
}

struct PageCell {
  std::string character;  // UTF-8, references decoded
  std::string class_name;
  bool operator==(const PageCell& other) const {
    return character == other.character && class_name == other.class_name;
  }
};
using PageRow = std::vector<PageCell>;

struct PreformattedText {
  bool readable = false;  // only spans, references and text, and a closing </pre>
  std::vector<PageRow> rows;
};

// The rows of the page's one <pre>: each character with the class of the span around it.
inline PreformattedText PreformattedRows(const std::string& page) {
  static const std::map<std::string, std::string> kReferences = {
      {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}};
  PreformattedText pre;
  std::size_t at = page.find("<pre");
  at = at == std::string::npos ? at : page.find(">\n", at);
  if (at == std::string::npos) {
    return pre;
  }
  std::string class_name;
  PageRow row;
  for (at += 2; at < page.size();) {
    if (page.compare(at, 6, "</pre>") == 0) {
      pre.readable = row.empty();
      return pre;
    }
    if (page[at] == '\n') {
      pre.rows.push_back(row);
      row.clear();
      ++at;
    } else if (page.compare(at, 13, "<span class=\"") == 0) {
      const std::size_t end = page.find("\">", at + 13);
      if (end == std::string::npos) {
        return pre;
      }
      class_name = page.substr(at + 13, end - at - 13);
      at = end + 2;
    } else if (page.compare(at, 7, "</span>") == 0) {
      class_name.clear();
      at += 7;
    } else if (page[at] == '<' || page[at] == '>') {
      return pre;
    } else if (page[at] == '&') {
      const std::size_t end = page.find(';', at);
      const auto reference =
          kReferences.find(page.substr(at, end == std::string::npos ? 0 : end + 1 - at));
      if (reference == kReferences.end()) {
        return pre;
      }
      row.push_back({reference->second, class_name});
      at = end + 1;
    } else {
      const auto lead = static_cast<unsigned char>(page[at]);
      const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      row.push_back({page.substr(at, length), class_name});
      at += length;
    }
  }
  return pre;
}

// The colour the page's style gives each class: ".name{color:#RRGGBB}".
inline std::map<std::string, std::string> ClassColours(const std::string& page) {
  std::map<std::string, std::string> colours;
  const std::size_t style_end = page.find("</style>");
  for (std::size_t at = page.find("\n."); at < style_end; at = page.find("\n.", at + 1)) {
    const std::size_t brace = page.find("{color:", at);
    if (brace < style_end) {
      colours[page.substr(at + 2, brace - at - 2)] = page.substr(brace + 7, 7);
    }
  }
  return colours;
}

}  // namespace korva::testing
