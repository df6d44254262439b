// Stands in for the command interpreter on Windows: notes the command line exactly as
// it arrived in the file "args" of the current directory, and fails.

#include <windows.h>

#include <fstream>

int main() {
  std::ofstream("args", std::ios::binary) << GetCommandLineA();
  return 3;
}
