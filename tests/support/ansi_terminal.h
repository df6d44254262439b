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

// Reads the inside of a <pre> piece by piece: a span's start or end, a line end, a
// reference or one character. Anything else (another tag, a bare "<" or ">", a
// reference of another kind) makes it stop, unreadable.
class PreformattedReader {
 public:
  PreformattedReader(const std::string& page, std::size_t at) : page_(page), at_(at) {}

  PreformattedText Read() {
    while (at_ < page_.size()) {
      if (page_.compare(at_, 6, "</pre>") == 0) {
        pre_.readable = row_.empty();
        break;
      }
      if (!TakePiece()) {
        break;
      }
    }
    return pre_;
  }

 private:
  bool TakePiece() {
    static const std::map<std::string, std::string> kReferences = {
        {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}};
    if (page_[at_] == '\n') {
      pre_.rows.push_back(row_);
      row_.clear();
      ++at_;
    } else if (page_.compare(at_, 13, "<span class=\"") == 0) {
      const std::size_t end = page_.find("\">", at_ + 13);
      class_name_ = page_.substr(at_ + 13, end - at_ - 13);
      at_ = end == std::string::npos ? end : end + 2;
    } else if (page_.compare(at_, 7, "</span>") == 0) {
      class_name_.clear();
      at_ += 7;
    } else if (page_[at_] == '&') {
      const std::size_t end = page_.find(';', at_);
      const auto reference = kReferences.find(page_.substr(at_, end - at_ + 1));
      if (end == std::string::npos || reference == kReferences.end()) {
        return false;
      }
      row_.push_back({reference->second, class_name_});
      at_ = end + 1;
    } else {
      const auto lead = static_cast<unsigned char>(page_[at_]);
      const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      row_.push_back({page_.substr(at_, length), class_name_});
      at_ += length;
      return lead != '<' && lead != '>';
    }
    return true;
  }

  const std::string& page_;
  std::size_t at_;
  std::string class_name_;
  PageRow row_;
  PreformattedText pre_;
};

// The rows of the page's one <pre>: each character with the class of the span around
// it. The line end right after "<pre ...>" is no row, as an HTML parser drops it.
inline PreformattedText PreformattedRows(const std::string& page) {
  const std::size_t pre = page.find("<pre");
  const std::size_t inside = pre == std::string::npos ? pre : page.find(">\n", pre);
  if (inside == std::string::npos) {
    return PreformattedText{};
  }
  return PreformattedReader(page, inside + 2).Read();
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
