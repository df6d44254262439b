#include "settings/colour_slots.h"

#include <array>

namespace korva {
namespace {

struct ColourName {
  const char* name;
  const char* code;
};

// Only yellow carries the bold parameter, so only its prefix is 9 bytes long.
constexpr std::array<ColourName, 8> kColourNameTable = {{
    {"BLACK", "30m"},
    {"RED", "31m"},
    {"GREEN", "32m"},
    {"YELLOW", "1;33m"},
    {"BLUE", "34m"},
    {"MAGENTA", "35m"},
    {"CYAN", "36m"},
    {"WHITE", "37m"},
}};

const Text kSlotStart = "\x1B[0;";

}  // namespace

Text ColourSlotFor(const Text& colour_name, const Text& fallback_code) {
  for (const ColourName& colour : kColourNameTable) {
    if (colour_name == colour.name) {
      return kSlotStart + colour.code;
    }
  }
  return kSlotStart + fallback_code;
}

ColourSlots BuildColourSlots(const ControlSettings& settings) {
  ColourSlots slots;
  slots.title_colour = ColourSlotFor(settings.title_colour_name, "31m");  // red
  slots.name_colour = ColourSlotFor(settings.name_colour_name, "36m");    // cyan
  slots.frame_colour = ColourSlotFor(settings.frame_colour_name, "34m");  // blue
  slots.label_colour = ColourSlotFor(settings.label_colour_name, "35m");  // magenta
  slots.bar_colour = ColourSlotFor(settings.bar_colour_name, "32m");      // green
  slots.scale_colour = ColourSlotFor(settings.scale_colour_name, "36m");  // cyan
  return slots;
}

}  // namespace korva
