#include "driver/run_driver.h"

int main() {
  return korva::RunKorva();
}
