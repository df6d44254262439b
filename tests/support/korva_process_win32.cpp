#include <windows.h>

#include <cwctype>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/korva_process.h"

namespace korva::testing {
namespace {
namespace fs = std::filesystem;

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::wstring Wide(const std::string& narrow) {
  return fs::path(narrow).wstring();
}

bool SameName(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::towupper(a[i]) != std::towupper(b[i])) {
      return false;
    }
  }
  return true;
}

// The host's own interpreter, what an operator's COMSPEC names.
std::wstring HostInterpreter() {
  wchar_t directory[MAX_PATH];
  const UINT length = GetSystemDirectoryW(directory, MAX_PATH);
  return std::wstring(directory, length) + L"\\cmd.exe";
}

// A Unicode environment block: this process's variables with the changes made and
// COMSPEC naming the host's interpreter unless a change sets or removes it.
std::wstring ChildEnvironment(std::vector<EnvironmentChange> changes) {
  bool comspec_given = false;
  for (const auto& change : changes) {
    comspec_given = comspec_given || SameName(Wide(change.first), L"COMSPEC");
  }
  if (!comspec_given) {
    changes.emplace_back("COMSPEC", fs::path(HostInterpreter()).string());
  }
  std::wstring block;
  wchar_t* const strings = GetEnvironmentStringsW();
  for (const wchar_t* entry = strings; *entry != L'\0'; entry += wcslen(entry) + 1) {
    const std::wstring variable = entry;
    // Names such as "=C:" start with "=" and keep the drives' current directories.
    const std::wstring name = variable.substr(0, variable.find(L'=', 1));
    bool replaced = false;
    for (const auto& change : changes) {
      replaced = replaced || SameName(Wide(change.first), name);
    }
    if (!replaced) {
      block += variable + L'\0';
    }
  }
  FreeEnvironmentStringsW(strings);
  for (const auto& change : changes) {
    if (change.second != kUnset) {
      block += Wide(change.first) + L"=" + Wide(change.second) + L'\0';
    }
  }
  return block + L'\0';
}

HANDLE InheritableFile(const fs::path& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                     disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

namespace {

// Starts korva in `folder` with these standard output and error handles (which stay
// the caller's to close): the process's handle, or nullptr when it did not start.
HANDLE StartKorva(const std::string& folder, const std::vector<std::string>& arguments,
                  const std::vector<EnvironmentChange>& changes, HANDLE output, HANDLE error) {
  // The build gives the path as the build host spells it; it is taken from the current
  // drive, which under Wine is the one that maps the build host's root.
  const std::wstring korva = fs::absolute(KORVA_BINARY).make_preferred().wstring();
  std::wstring command_line = L"\"" + korva + L"\"";
  // The tests' arguments hold no double quote and no backslash: one with a space in it,
  // or an empty one, only needs quotes around it.
  for (const std::string& argument : arguments) {
    const bool quoted = argument.empty() || argument.find_first_of(" \t") != std::string::npos;
    command_line += quoted ? L" \"" + Wide(argument) + L"\"" : L" " + Wide(argument);
  }
  std::wstring environment = ChildEnvironment(changes);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = InheritableFile(L"NUL", GENERIC_READ, OPEN_EXISTING);
  startup.hStdOutput = output;
  startup.hStdError = error;
  PROCESS_INFORMATION child{};
  const bool started = startup.hStdInput != INVALID_HANDLE_VALUE &&
                       output != INVALID_HANDLE_VALUE && error != INVALID_HANDLE_VALUE &&
                       CreateProcessW(korva.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                                      CREATE_UNICODE_ENVIRONMENT, environment.data(),
                                      Wide(folder).c_str(), &startup, &child) != 0;
  if (startup.hStdInput != INVALID_HANDLE_VALUE) {
    CloseHandle(startup.hStdInput);
  }
  if (!started) {
    return nullptr;
  }
  CloseHandle(child.hThread);
  return child.hProcess;
}

void CloseFile(HANDLE handle) {
  if (handle != INVALID_HANDLE_VALUE) {
    CloseHandle(handle);
  }
}

}  // namespace

Outcome RunKorva(const std::string& folder, const std::vector<std::string>& arguments,
                 const std::vector<EnvironmentChange>& changes, bool on_console) {
  const fs::path out_path = fs::path(folder) / ".." / "korva-stdout";
  const fs::path err_path = fs::path(folder) / ".." / "korva-stderr";
  // On the console, standard output is this process's own console handle, which the
  // child reaches through the console it shares, inheritable or not.
  const HANDLE output = on_console ? GetStdHandle(STD_OUTPUT_HANDLE)
                                   : InheritableFile(out_path, GENERIC_WRITE, CREATE_ALWAYS);
  const HANDLE error = InheritableFile(err_path, GENERIC_WRITE, CREATE_ALWAYS);
  Outcome outcome;
  outcome.exit_status =
      EndOfRun(reinterpret_cast<StartedRun>(StartKorva(folder, arguments, changes, output, error)));
  if (!on_console) {
    CloseFile(output);
  }
  CloseFile(error);
  outcome.standard_output = on_console ? std::string() : Slurp(out_path);
  outcome.standard_error = Slurp(err_path);
  return outcome;
}

Outcome RunKorvaIn(const std::string& folder, const std::vector<EnvironmentChange>& changes) {
  return RunKorva(folder, {}, changes, false);
}

Outcome RunKorvaWithArguments(const std::string& folder, const std::vector<std::string>& arguments,
                              const std::vector<EnvironmentChange>& changes) {
  return RunKorva(folder, arguments, changes, false);
}

Outcome RunKorvaOnConsole(const std::string& folder,
                          const std::vector<EnvironmentChange>& changes) {
  return RunKorva(folder, {}, changes, true);
}

Outcome RunKorvaIntoClosedPipe(const std::string& folder,
                               const std::vector<std::string>& arguments) {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE reading = INVALID_HANDLE_VALUE;
  HANDLE writing = INVALID_HANDLE_VALUE;
  if (CreatePipe(&reading, &writing, &inherited, 0) == 0) {
    return Outcome{};
  }
  CloseHandle(reading);
  const fs::path err_path = fs::path(folder) / ".." / "korva-stderr";
  const HANDLE error = InheritableFile(err_path, GENERIC_WRITE, CREATE_ALWAYS);
  Outcome outcome;
  outcome.exit_status =
      EndOfRun(reinterpret_cast<StartedRun>(StartKorva(folder, arguments, {}, writing, error)));
  CloseFile(writing);
  CloseFile(error);
  outcome.standard_error = Slurp(err_path);
  return outcome;
}

StartedRun StartKorvaIn(const std::string& folder, const std::string& output_path,
                        const std::vector<EnvironmentChange>& changes,
                        const std::vector<std::string>& arguments) {
  const HANDLE output = InheritableFile(output_path, GENERIC_WRITE, CREATE_ALWAYS);
  const HANDLE error = InheritableFile(L"NUL", GENERIC_WRITE, OPEN_EXISTING);
  const HANDLE process = StartKorva(folder, arguments, changes, output, error);
  CloseFile(output);
  CloseFile(error);
  return reinterpret_cast<StartedRun>(process);
}

bool HasEnded(StartedRun run) {
  return WaitForSingleObject(reinterpret_cast<HANDLE>(run), 0) == WAIT_OBJECT_0;
}

int EndOfRun(StartedRun run) {
  const auto process = reinterpret_cast<HANDLE>(run);
  DWORD status = 0;
  if (process == nullptr || WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0 ||
      GetExitCodeProcess(process, &status) == 0) {
    status = static_cast<DWORD>(-1);
  }
  if (process != nullptr) {
    CloseHandle(process);
  }
  return static_cast<int>(status);
}

bool RunsUnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::string StandardUtilityPath() {
  return std::string();
}

}  // namespace korva::testing
