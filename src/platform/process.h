#pragma once

// The state of the whole process that the run expects, set once before anything else.

namespace korva {

// Puts the process in the state the run expects: a closed pipe or a file-size limit
// shows as a failed write rather than a killed process, and the console takes bytes
// untranslated.
void PrepareProcess();

}  // namespace korva
