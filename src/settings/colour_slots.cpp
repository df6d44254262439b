/*
 * Turns the colour names of the control file into the ANSI prefixes that colour the graph's parts.
 * BuildColourSlots walks a table pairing each name setting with its slot, asks the control file's
 * layout for that line's default colour, and lets ColourSlotFor choose between the two. One lookup
 * over the name table serves both the validity test and the building.
 */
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

// The hex escape ends at "[", which is no hex digit, so this is 4 bytes: ESC, "[", "0" and ";".
const Text kSlotStart = "\x1B[0;";

// The comparison is exact, so "red" or "RED " finds nothing; callers upper-case the name
// beforehand.
const ColourName* FindColour(const Text& colour_name) {
  for (const ColourName& colour : kColourNameTable) {
    if (colour_name == colour.name) {
      return &colour;
    }
  }
  return nullptr;
}

// Which colour line of KORVA.CTL fills which slot.
struct SlotSource {
  Text ControlSettings::*colour_name;
  Text ColourSlots::*slot;
};

constexpr std::array<SlotSource, 6> kSlotSources = {{
    {&ControlSettings::title_colour_name, &ColourSlots::title_colour},
    {&ControlSettings::name_colour_name, &ColourSlots::name_colour},
    {&ControlSettings::frame_colour_name, &ColourSlots::frame_colour},
    {&ControlSettings::label_colour_name, &ColourSlots::label_colour},
    {&ControlSettings::bar_colour_name, &ColourSlots::bar_colour},
    {&ControlSettings::scale_colour_name, &ColourSlots::scale_colour},
}};

}  // namespace

bool IsColourName(const Text& colour_name) {
  return FindColour(colour_name) != nullptr;
}

// "YELLOW" gives ESC "[0;1;33m", 4 + 5 = 9 bytes. An unknown name with the fallback "31m" gives
// ESC "[0;31m", so the fallback must carry its closing "m".
Text ColourSlotFor(const Text& colour_name, const Text& fallback_code) {
  const ColourName* colour = FindColour(colour_name);
  return kSlotStart + (colour != nullptr ? Text(colour->code) : fallback_code);
}

ColourSlots BuildColourSlots(const ControlSettings& settings) {
  ColourSlots slots;
  for (const SlotSource& source : kSlotSources) {
    const ControlLine& line = ControlLineFilling(source.colour_name);
    // The default's lookup is dereferenced unchecked: each colour line in kControlFileLayout must
    // name a default found in kColourNameTable.
    slots.*source.slot =
        ColourSlotFor(settings.*source.colour_name, FindColour(line.default_colour)->code);
  }
  return slots;
}

}  // namespace korva
