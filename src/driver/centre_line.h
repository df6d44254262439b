#pragma once

#include "platform/console.h"
#include "text/text.h"

namespace korva {

// The text indented to stand centred on an 80-column line: 40 minus half its length
// spaces, halves to even. A text of 82 bytes or more is a RunFailure.
Text CentredText(const Text& text);

// Prints the centred text and a line end on the console, or fails before printing
// anything.
void CentreLine(Console& console, const Text& text);

}  // namespace korva
