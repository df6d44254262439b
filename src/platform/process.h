#pragma once

// The state of the whole process that a run expects, set once, in main, before
// anything else.

namespace korva {

// Puts the process in the state a run expects: a closed pipe or a file-size limit
// shows as a failed write rather than a killed process, an ending signal removes a
// half-written graph, the interpreter's end can be waited for and it inherits nothing
// but standard input, output and error, and the console takes bytes untranslated.
void PrepareProcess();

}  // namespace korva
