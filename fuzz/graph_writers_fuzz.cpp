// The plain and colour graph writers over any settings and tallies. Each either fails
// where it promises to (an empty bar glyph or a count above 32767 before any file is
// opened; a board name of 82 bytes or more after the title line; a dotted name too
// short for ".CBS" before the colour file is opened), or writes exactly its lines:
// 19 plain lines of the promised lengths, 22 colour lines whose lengths follow from the
// colour prefixes, each bar cut to the room its half-row has.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "graph/colour_graph.h"
#include "graph/plain_graph.h"
#include "settings/colour_slots.h"
#include "support/memory_files.h"
#include "text/run_failure.h"

namespace {

using korva::ColourSlots;
using korva::ControlSettings;
using korva::HourTally;

const char* const kColourNames[] = {"BLACK", "RED",     "GREEN", "YELLOW",
                                    "BLUE",  "MAGENTA", "CYAN",  "WHITE"};
constexpr char kVertical = '\xBA';

std::string ColourName(korva::fuzz::Choices& choices) {
  const std::uint8_t pick = choices.Byte();
  return pick < 128 ? kColourNames[pick % 8] : korva::UpperCased(choices.Bytes(8));
}

std::uint64_t Count(korva::fuzz::Choices& choices) {
  const std::uint8_t pick = choices.Byte();
  if (pick < 192) {
    return pick % 64;
  }
  if (pick < 254) {
    return 32700 + choices.TwoBytes() % 100;  // around the largest count a bar takes
  }
  return std::uint64_t{choices.TwoBytes()} << 32;
}

// Splits `file` into lines of the given lengths, each followed by CR LF, and nothing
// after the last; the lines themselves may hold CR LF (a board name can).
std::vector<std::string> LinesOfLengths(const std::string& file,
                                        const std::vector<std::size_t>& lengths) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (const std::size_t length : lengths) {
    KORVA_FUZZ_CHECK(at + length + 2 <= file.size());
    KORVA_FUZZ_CHECK(file.compare(at + length, 2, "\r\n") == 0);
    lines.push_back(file.substr(at, length));
    at += length + 2;
  }
  KORVA_FUZZ_CHECK(at == file.size());
  return lines;
}

std::string Bar(const std::string& glyph, std::uint64_t count, std::size_t room) {
  const std::size_t shown = static_cast<std::size_t>(std::min<std::uint64_t>(count, room));
  return std::string(shown, glyph[0]) + std::string(room - shown, ' ');
}

void CheckPlainGraph(const std::string& file, const ControlSettings& settings,
                     const HourTally& tally, std::int64_t indent) {
  const std::size_t name_line = static_cast<std::size_t>(indent) + settings.board_name.size();
  std::vector<std::size_t> lengths = {51, name_line, 0};
  lengths.insert(lengths.end(), 14, 79);
  lengths.insert(lengths.end(), {78, 75});
  const std::vector<std::string> lines = LinesOfLengths(file, lengths);
  for (int row = 1; row <= 12; ++row) {
    const std::string& line = lines[static_cast<std::size_t>(row + 3)];
    for (const std::size_t frame_column : {0, 8, 44, 78}) {
      KORVA_FUZZ_CHECK(line[frame_column] == kVertical);
    }
    KORVA_FUZZ_CHECK(line.substr(9, 28) == Bar(settings.bar_glyph, tally.Calls(row), 28));
    KORVA_FUZZ_CHECK(line.substr(45, 28) == Bar(settings.bar_glyph, tally.Calls(row + 12), 28));
    KORVA_FUZZ_CHECK(line.substr(73, 5) == "     ");
  }
}

void CheckColourGraph(const std::string& file, const ControlSettings& settings,
                      const ColourSlots& slots, const HourTally& tally, std::int64_t indent) {
  const std::size_t frame = slots.frame_colour.size();
  const std::size_t label = slots.label_colour.size();
  const std::size_t bar = slots.bar_colour.size();
  const std::size_t name_line =
      slots.name_colour.size() + static_cast<std::size_t>(indent) + settings.board_name.size();
  std::vector<std::size_t> lengths = {4,         5, slots.title_colour.size() + 51,
                                      name_line, 8, frame + 79};
  lengths.insert(lengths.end(), 12, 2 * frame + 121);
  lengths.insert(lengths.end(), {frame + 79, slots.scale_colour.size() + 78, 75, 4});
  const std::vector<std::string> lines = LinesOfLengths(file, lengths);

  // Each half-row: label prefix, 7 label bytes with the frame prefix among them, the
  // label's closing bar, the bar prefix, then the bar and spaces up to 55 bytes.
  const std::size_t room = 55 - 8 - label - frame - bar;
  for (int row = 1; row <= 12; ++row) {
    const std::string& line = lines[static_cast<std::size_t>(row + 5)];
    KORVA_FUZZ_CHECK(line.compare(0, frame, slots.frame_colour) == 0);
    KORVA_FUZZ_CHECK(line.compare(line.size() - frame - 1, frame, slots.frame_colour) == 0);
    KORVA_FUZZ_CHECK(line[frame] == kVertical && line.back() == kVertical);
    const std::size_t left = frame + 1;
    const std::size_t right = left + 55 + 1;
    for (const std::size_t half : {left, right}) {
      KORVA_FUZZ_CHECK(line.compare(half, label, slots.label_colour) == 0);
      KORVA_FUZZ_CHECK(line[half + label + frame + 7] == kVertical);
      KORVA_FUZZ_CHECK(line.compare(half + label + frame + 8, bar, slots.bar_colour) == 0);
    }
    const std::size_t bars = label + frame + bar + 8;
    KORVA_FUZZ_CHECK(line.substr(left + bars, room) ==
                     Bar(settings.bar_glyph, tally.Calls(row), room));
    KORVA_FUZZ_CHECK(line.substr(right + bars, room) ==
                     Bar(settings.bar_glyph, tally.Calls(row + 12), room));
    KORVA_FUZZ_CHECK(line[left + 55] == ' ' && line.substr(right + 55, 8) == "        ");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  korva::fuzz::Choices choices(data, size);
  ControlSettings settings;
  settings.graph_file_name = choices.Bytes(12);
  settings.graph_directory = choices.Bytes(8);
  settings.board_name = choices.Bytes(100);
  settings.bar_glyph = choices.Bytes(1);
  settings.title_colour_name = ColourName(choices);
  settings.name_colour_name = ColourName(choices);
  settings.frame_colour_name = ColourName(choices);
  settings.label_colour_name = ColourName(choices);
  settings.bar_colour_name = ColourName(choices);
  settings.scale_colour_name = ColourName(choices);
  HourTally tally;
  bool countable = true;
  for (std::uint64_t& calls : tally.calls) {
    calls = Count(choices);
    countable = countable && calls <= 32767;
  }
  const ColourSlots slots = korva::BuildColourSlots(settings);
  const bool drawable = countable && !settings.bar_glyph.empty();
  const bool name_fits = settings.board_name.size() < 82;
  const std::string plain_path = settings.graph_directory + "\\" + settings.graph_file_name;

  korva::testing::MemoryDisk disk;
  std::int64_t indent = 0;
  try {
    indent = korva::WritePlainGraph(settings, tally, disk.Opener());
  } catch (const korva::RunFailure&) {
    KORVA_FUZZ_CHECK(!drawable || !name_fits);
    if (!drawable) {
      KORVA_FUZZ_CHECK(disk.opened == 0);
    } else {
      KORVA_FUZZ_CHECK(disk.files.at(plain_path) ==
                       std::string(30, ' ') + "Daily Korva Graph for\r\n");
    }
    return 0;
  }
  KORVA_FUZZ_CHECK(drawable && name_fits);
  KORVA_FUZZ_CHECK(indent == 40 - static_cast<std::int64_t>(settings.board_name.size() / 2));
  CheckPlainGraph(disk.files.at(plain_path), settings, tally, indent);

  const bool dotted = settings.graph_file_name.find('.') != std::string::npos;
  const bool cuttable = !dotted || settings.graph_file_name.size() >= 4;
  const std::string colour_name =
      (dotted ? settings.graph_file_name.substr(0, settings.graph_file_name.size() - 4)
              : settings.graph_file_name) +
      ".CBS";
  try {
    korva::WriteColourGraph(settings, slots, tally, indent, disk.Opener());
  } catch (const korva::RunFailure&) {
    KORVA_FUZZ_CHECK(!cuttable && disk.opened == 1);
    return 0;
  }
  KORVA_FUZZ_CHECK(cuttable && disk.opened == 2);
  CheckColourGraph(disk.files.at(settings.graph_directory + "\\" + colour_name), settings, slots,
                   tally, indent);
  return 0;
}
