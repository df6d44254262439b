#pragma once

namespace korva {

// korva --check: walks the phases of a run with files that are looked at but never
// written and an interpreter that is looked for but never started, and reports on
// standard output what it found. Gives 0 when a run would succeed; 1, with the run's
// reason line, when it would fail.
int CheckBoard();

}  // namespace korva
