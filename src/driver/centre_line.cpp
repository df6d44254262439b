/*
 * Centres console text by putting spaces on its left only, with width counted in bytes.
 */
#include "driver/centre_line.h"

#include <cstdint>

#include "text/run_failure.h"

namespace korva {

Text CentredText(const Text& text) {
  const double length = static_cast<double>(text.size());
  const std::int64_t indent = NearestWhole(40.0 - length / 2.0);
  // 81 bytes give -0.5, which rounds to 0 and passes; 82 give -1 and throw.
  if (indent < 0) {
    throw RunFailure("a console line wider than the screen");
  }
  return Text(static_cast<std::size_t>(indent), ' ') + text;
}

void CentreLine(Console& console, const Text& text) {
  console.Write(AsWrittenLine(CentredText(text)));
}

}  // namespace korva
