#pragma once

// The options korva takes, described once: the command line is read by their names,
// and the usage text is drawn from their descriptions.

#include <vector>

#include "text/text.h"

namespace korva {

inline const Text kCheckOption = "--check";
inline const Text kDayOption = "--day";
inline const Text kHelpOption = "--help";
inline const Text kShortHelpOption = "-h";
inline const Text kVersionOption = "--version";

struct OptionDescription {
  std::vector<Text> names;  // the option and its other spellings; none for a run
  Text value;               // what the option takes after it ("M-DD"), if anything
  std::vector<Text> lines;  // what it does, one line of the usage text each
};

// Every option, in the order the usage text lists them, a run without one first.
const std::vector<OptionDescription>& Options();

// The usage text's line of an option's names and value: "--help, -h", "--day M-DD",
// "(none)".
Text OptionLabel(const OptionDescription& option);

}  // namespace korva
