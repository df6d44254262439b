// Stands in for the command interpreter on Windows: notes the command line exactly as
// it arrived in the file "args" of the current directory, and the output code page of
// its console (0 when it has none) in "console-code-page", and fails.
//
// Two more tasks for the tests of the run's handles and its lock, when the environment
// asks for them:
// - KORVA_STAND_IN_HANDLE (a handle's value in hex): notes in the file "handle" whether
//   that handle reached this process ("inherited" or "not inherited");
// - KORVA_STAND_IN_HOLD: makes the file "held" and waits (a minute at most) until a
//   file "release" appears, so the run that started it is held in its display.

#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : value;
}

// A handle value that is open here and names the file the test made for it.
bool Inherited(const std::string& value) {
  const auto handle = reinterpret_cast<HANDLE>(std::strtoull(value.c_str(), nullptr, 16));
  DWORD flags = 0;
  if (GetHandleInformation(handle, &flags) == 0 || GetFileType(handle) != FILE_TYPE_DISK) {
    return false;
  }
  wchar_t path[MAX_PATH];
  const DWORD length = GetFinalPathNameByHandleW(handle, path, MAX_PATH, 0);
  return length > 0 && length < MAX_PATH &&
         std::wstring(path, length).find(L"inherited-file") != std::wstring::npos;
}

}  // namespace

int main() {
  std::ofstream("args", std::ios::binary) << GetCommandLineA();
  std::ofstream("console-code-page", std::ios::binary) << GetConsoleOutputCP();
  const std::string handle = Variable("KORVA_STAND_IN_HANDLE");
  if (!handle.empty()) {
    std::ofstream("handle", std::ios::binary)
        << (Inherited(handle) ? "inherited" : "not inherited");
  }
  if (!Variable("KORVA_STAND_IN_HOLD").empty()) {
    std::ofstream("held", std::ios::binary) << "held";
    for (int waited = 0; waited < 600 && GetFileAttributesA("release") == INVALID_FILE_ATTRIBUTES;
         ++waited) {
      Sleep(100);
    }
  }
  return 3;
}
