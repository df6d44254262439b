#pragma once

namespace korva {

// One whole run, from the banner to the display of the graph; gives the exit status:
// 0 after a normal end, 1 after the error trap.
int RunKorva();

}  // namespace korva
