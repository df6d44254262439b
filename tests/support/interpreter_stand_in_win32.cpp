// Stands in for the command interpreter on Windows: notes the command line exactly as
// it arrived in the file "args" of the current directory, and the output code page of
// its console (0 when it has none) in "console-code-page", and fails.

#include <windows.h>

#include <fstream>

int main() {
  std::ofstream("args", std::ios::binary) << GetCommandLineA();
  std::ofstream("console-code-page", std::ios::binary) << GetConsoleOutputCP();
  return 3;
}
