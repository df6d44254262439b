#pragma once

#include "settings/control_file.h"
#include "text/text.h"

namespace korva {

// Six ANSI colour prefixes: ESC "[0;" and a colour code (7 bytes, 9 for yellow).
// Every prefix resets all attributes first, then sets one foreground colour.
struct ColourSlots {
  Text title_colour;
  Text name_colour;
  Text frame_colour;
  Text label_colour;
  Text bar_colour;
  Text scale_colour;
};

// Whether `colour_name` is exactly one of the eight names, BLACK to WHITE.
bool IsColourName(const Text& colour_name);

// The prefix for `colour_name` (already upper-cased) when it is exactly one of the
// eight known names, else ESC "[0;" and `fallback_code`.
Text ColourSlotFor(const Text& colour_name, const Text& fallback_code);

// Each slot from its colour name, or from its line's default colour. Never fails.
ColourSlots BuildColourSlots(const ControlSettings& settings);

}  // namespace korva
