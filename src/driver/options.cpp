/*
 * Keeps the table of options as data and builds the label of an entry from its names and value.
 */
#include "driver/options.h"

namespace korva {

const std::vector<OptionDescription>& Options() {
  // Built once, on the first call; it copies the option names, which are themselves set up at
  // program start, so call it only after that.
  static const std::vector<OptionDescription> options = {
      {{}, "", {"make today's graph and show it"}},
      {{kCheckOption},
       "",
       {"read KORVA.CTL and the call log as a run would, report what",
        "korva finds and whether a run would succeed, and end with the",
        "graph a run would write; tries each graph folder with a new file",
        "that leaves nothing behind, and writes nothing else"}},
      {{kDayOption},
       "M-DD",
       {"after --check: the graph of that day (3-05 or 03-05), not",
        "today's; --day=3-05 is the same"}},
      {{kHelpOption, kShortHelpOption}, "", {"show this text"}},
      {{kVersionOption}, "", {"show korva's version"}},
  };
  return options;
}

Text OptionLabel(const OptionDescription& option) {
  // The entry for a plain run has no names, and names[0] below needs one.
  if (option.names.empty()) {
    return "(none)";
  }
  Text label = option.names[0];
  for (std::size_t index = 1; index < option.names.size(); ++index) {
    label += ", " + option.names[index];
  }
  return option.value.empty() ? label : label + " " + option.value;
}

}  // namespace korva
