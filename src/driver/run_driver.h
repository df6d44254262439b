#pragma once

#include "platform/console.h"

namespace korva {

// One whole run, from the banner to the display of the graph, on `console`; gives the
// exit status: 0 after a normal end, 1 after the error trap.
int RunKorva(Console& console);

}  // namespace korva
