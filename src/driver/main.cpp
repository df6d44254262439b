#include <cstring>

#include "driver/board_check.h"
#include "driver/run_driver.h"
#include "driver/usage.h"

// The first argument may choose another task; every other argument is the board
// software's own and is ignored.
int main(int argc, char** argv) {
  const char* option = argc > 1 ? argv[1] : "";
  if (std::strcmp(option, "--help") == 0 || std::strcmp(option, "-h") == 0) {
    return korva::PrintUsage();
  }
  if (std::strcmp(option, "--version") == 0) {
    return korva::PrintVersion();
  }
  if (std::strcmp(option, "--check") == 0) {
    return korva::CheckBoard();
  }
  return korva::RunKorva();
}
