// The control-file reader over any bytes: it fails exactly when the file has fewer than
// 13 lines, and otherwise gives every field from its line as the plain reading reads
// it. The colour slots, the progress line and the display command built from the
// settings keep their promised sizes.

#include <cstddef>
#include <cstdint>

#include "driver/centre_line.h"
#include "driver/run_phases.h"
#include "fuzz/fuzz_support.h"
#include "settings/colour_slots.h"
#include "settings/control_file.h"
#include "support/memory_files.h"
#include "text/run_failure.h"

namespace {

using korva::ControlSettings;
using korva::RunFailure;

// Changes only the bytes a to z, whatever the locale, so bytes above 127 in a colour name must
// come through the reader unchanged.
std::string AsciiUpperCase(std::string text) {
  for (char& byte : text) {
    if ('a' <= byte && byte <= 'z') {
      byte = static_cast<char>(byte - 32);
    }
  }
  return text;
}

// Seven bytes are the four-byte prefix and three more, as in ESC[0;31m; the one longer form
// accepted is the nine-byte bold 33. A slot shorter than the prefix fails the compare.
bool IsColourSlot(const std::string& slot) {
  return slot.compare(0, 4, "\x1B[0;") == 0 && (slot.size() == 7 || slot == "\x1B[0;1;33m");
}

void CheckTheLinesBuiltFrom(const ControlSettings& settings) {
  const korva::ColourSlots slots = korva::BuildColourSlots(settings);
  for (const std::string* slot : {&slots.title_colour, &slots.name_colour, &slots.frame_colour,
                                  &slots.label_colour, &slots.bar_colour, &slots.scale_colour}) {
    KORVA_FUZZ_CHECK(IsColourSlot(*slot));
  }

  const std::string progress = korva::ProgressText(settings);
  // A broken check aborts rather than throws, so the catch sees only the failure of CentredText.
  // Together the branches pin the limit: 81 bytes must succeed and 82 must fail.
  try {
    const std::string centred = korva::CentredText(progress);
    KORVA_FUZZ_CHECK(progress.size() <= 81);
    KORVA_FUZZ_CHECK(centred.size() <= 81 && centred.size() >= progress.size());
    // The text must stand unchanged at the end, so anything added is in front. The size check
    // above keeps this subtraction from wrapping.
    KORVA_FUZZ_CHECK(centred.compare(centred.size() - progress.size(), progress.size(), progress) ==
                     0);
  } catch (const RunFailure&) {
    KORVA_FUZZ_CHECK(progress.size() >= 82);
  }

  // Five bytes, the directory, one separator and the file name: 8 and 12 bytes give 26. The
  // longest command accepted is 124, which leaves 118 for the two names together.
  const std::size_t command_size =
      5 + settings.graph_directory.size() + 1 + settings.graph_file_name.size();
  try {
    KORVA_FUZZ_CHECK(korva::CheckedDisplayCommand(settings).size() == command_size);
    KORVA_FUZZ_CHECK(command_size <= 124);
  } catch (const RunFailure&) {
    KORVA_FUZZ_CHECK(command_size > 124);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  korva::fuzz::Choices choices(data, size);
  // Must be taken before Rest, which uses up the input. A first byte of 75 gives reads of 6 bytes.
  const std::size_t chunk = choices.ReadSize();
  const std::string bytes(choices.Rest());
  const std::vector<std::string> line = korva::fuzz::ReferenceLines(bytes);

  korva::testing::MemorySource file(bytes, chunk);
  ControlSettings settings;
  try {
    settings = korva::ReadControlSettings(file);
  } catch (const RunFailure&) {
    // Failing is right only for a short file, and no settings exist to compare then.
    KORVA_FUZZ_CHECK(line.size() < 13);
    return 0;
  }
  // Also guards the indexing below, which reaches line[12].
  KORVA_FUZZ_CHECK(line.size() >= 13);
  KORVA_FUZZ_CHECK(settings.graph_file_name == line[0]);
  KORVA_FUZZ_CHECK(settings.graph_directory == line[1]);
  KORVA_FUZZ_CHECK(settings.log_directory == line[2]);
  KORVA_FUZZ_CHECK(settings.board_name == line[3]);
  KORVA_FUZZ_CHECK(settings.colour_option == line[5]);
  // An empty line gives an empty glyph here, not a failure.
  KORVA_FUZZ_CHECK(settings.bar_glyph == line[6].substr(0, 1));
  KORVA_FUZZ_CHECK(settings.title_colour_name == AsciiUpperCase(line[7]));
  KORVA_FUZZ_CHECK(settings.name_colour_name == AsciiUpperCase(line[8]));
  KORVA_FUZZ_CHECK(settings.frame_colour_name == AsciiUpperCase(line[9]));
  KORVA_FUZZ_CHECK(settings.label_colour_name == AsciiUpperCase(line[10]));
  KORVA_FUZZ_CHECK(settings.bar_colour_name == AsciiUpperCase(line[11]));
  KORVA_FUZZ_CHECK(settings.scale_colour_name == AsciiUpperCase(line[12]));
  CheckTheLinesBuiltFrom(settings);
  return 0;
}
