#include "graph/ansi_screen.h"

#include <cstddef>

#include "graph/graph_parts.h"
#include "text/line_rule.h"

namespace korva {
namespace {

// The attributes the SGR sequences set, as far as they change what a cell shows. The
// background is always black: the colour copy sets no other, and the page is black
// behind its text. Blinking (parameter 5) is left out: in the colour copy only its
// line 5 sets it, which shows nothing, and every line after it begins with a colour
// slot that resets it; a page that blinks would also be hard to read.
struct Attributes {
  int foreground = kLightGrey;
  bool bold = false;

  ScreenColour Shown() const { return bold ? foreground + 8 : foreground; }

  void Apply(int parameter) {
    if (parameter == 0) {
      *this = Attributes{};
    } else if (parameter == 1) {
      bold = true;
    } else if (parameter >= 30 && parameter <= 37) {
      foreground = parameter - 30;
    }
  }
};

class Terminal {
 public:
  // Gives how many bytes from `at` an SGR sequence takes, 0 where none begins there.
  std::size_t TakeSequence(const Text& bytes, std::size_t at) {
    if (bytes.compare(at, 2, Text(1, kEsc) + "[") != 0) {
      return 0;
    }
    const std::size_t end = bytes.find_first_not_of("0123456789;", at + 2);
    if (end == Text::npos || bytes[end] != 'm') {
      return 0;
    }
    int parameter = 0;
    for (std::size_t i = at + 2; i <= end; ++i) {
      if (bytes[i] == ';' || bytes[i] == 'm') {
        attributes_.Apply(parameter);
        parameter = 0;
      } else {
        parameter = parameter * 10 + (bytes[i] - '0');
      }
    }
    return end + 1 - at;
  }

  void Take(char byte) {
    if (byte == kCr) {
      column_ = 0;
      wrap_due_ = false;
    } else if (byte == kLf) {
      ++row_;
      wrap_due_ = false;
    } else {
      Put(byte);
    }
  }

  // Every row the cursor has left, and the one it stands in where that holds a cell.
  std::vector<ScreenRow> Rows() {
    if (rows_.size() < row_) {
      rows_.resize(row_);
    }
    return rows_;
  }

 private:
  void Put(char byte) {
    if (wrap_due_) {
      ++row_;
      column_ = 0;
      wrap_due_ = false;
    }
    if (rows_.size() <= row_) {
      rows_.resize(row_ + 1);
    }
    ScreenRow& row = rows_[row_];
    if (row.size() < column_ + 1) {
      row.resize(column_ + 1, ScreenCell{' ', kLightGrey});
    }
    row[column_] = ScreenCell{byte, attributes_.Shown()};
    if (column_ + 1 == static_cast<std::size_t>(kScreenColumns)) {
      wrap_due_ = true;
    } else {
      ++column_;
    }
  }

  Attributes attributes_;
  std::vector<ScreenRow> rows_;
  std::size_t row_ = 0;
  std::size_t column_ = 0;
  bool wrap_due_ = false;
};

}  // namespace

std::vector<ScreenRow> ScreenRowsOf(const Text& bytes) {
  Terminal terminal;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t sequence = terminal.TakeSequence(bytes, at);
    if (sequence > 0) {
      at += sequence;
    } else {
      terminal.Take(bytes[at++]);
    }
  }
  return terminal.Rows();
}

}  // namespace korva
