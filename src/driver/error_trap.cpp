#include "driver/error_trap.h"

#include <new>

#include "driver/run_driver.h"
#include "platform/platform.h"
#include "text/run_failure.h"

namespace korva {

int ErrorTrap::Guard(void (*phases)()) {
  try {
    phases();
    return kNormalEnd;
  } catch (const RunFailure&) {
  } catch (const std::bad_alloc&) {
  }
  // The failed phase has been unwound by now, so its file is closed with what it
  // had written.
  try {
    CentreLine("ERROR!  There is SOME error!  Please be sure that");
    CentreLine("KORVA.CTL is in the current Directory!");
  } catch (const RunFailure& failure) {
    ReportConsoleFailure(failure.what());
  } catch (const std::bad_alloc&) {
    ReportConsoleFailure("out of memory while reporting a failure");
  }
  return kAfterFailure;
}

}  // namespace korva
