// The Windows host: DOS paths as they are (the host ignores letter case), Win32 file
// handles, the local clock of the C runtime, and COMSPEC (or \COMMAND.COM) running
// "type" to show the graph.
//
// Texts are code-page-437 bytes, as the board's files and names were on DOS. Every
// path and command line is therefore turned into UTF-16 through code page 437 and
// handed to the wide (W) functions, so that korva writes, and the interpreter types,
// the very same file whatever the ANSI code page of the machine is.

#include <fcntl.h>
#include <io.h>
#include <windows.h>
// windows.h makes WriteConsole a macro for its own console function.
#undef WriteConsole

#include <climits>
#include <cstdio>
#include <ctime>
#include <string>

#include "platform/platform.h"
#include "text/run_failure.h"

namespace korva {
namespace {

constexpr UINT kDosCodePage = 437;

RunFailure SystemFailure(const Text& what, const Text& path) {
  const DWORD error = GetLastError();
  return RunFailure(what + " " + path + ": Windows error " + std::to_string(error));
}

std::wstring Widened(const Text& bytes) {
  if (bytes.empty()) {
    return std::wstring();
  }
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
    throw RunFailure("a path too long for the host");
  }
  const int size = static_cast<int>(bytes.size());
  const int wide_size = MultiByteToWideChar(kDosCodePage, 0, bytes.data(), size, nullptr, 0);
  if (wide_size <= 0) {
    throw SystemFailure("cannot convert", bytes);
  }
  std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
  MultiByteToWideChar(kDosCodePage, 0, bytes.data(), size, wide.data(), wide_size);
  return wide;
}

// A handle closed when its owner goes, also while unwinding to the error trap.
class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  ~OwnedHandle() { Release(); }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;

  HANDLE Get() const { return handle_; }
  bool Valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  // Closes now and reports whether closing worked.
  bool Release() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle == nullptr || handle == INVALID_HANDLE_VALUE || CloseHandle(handle) != 0;
  }

 private:
  HANDLE handle_;
};

class FileReader final : public ByteSource {
 public:
  explicit FileReader(const Text& dos_path)
      : path_(dos_path),
        file_(CreateFileW(Widened(dos_path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {
    // A directory cannot be opened this way at all, so it fails here like a missing file.
    if (!file_.Valid()) {
      throw SystemFailure("cannot open", path_);
    }
  }

  std::size_t Read(char* buffer, std::size_t size) override {
    const DWORD wanted = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
    DWORD got = 0;
    if (ReadFile(file_.Get(), buffer, wanted, &got, nullptr) == 0) {
      throw SystemFailure("cannot read", path_);
    }
    return got;
  }

 private:
  Text path_;
  OwnedHandle file_;
};

void WriteAll(HANDLE handle, const Text& bytes, const Text& what) {
  const char* next = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const DWORD chunk = left > MAXDWORD ? MAXDWORD : static_cast<DWORD>(left);
    DWORD put = 0;
    if (WriteFile(handle, next, chunk, &put, nullptr) == 0 || put == 0) {
      throw SystemFailure("cannot write", what);
    }
    next += put;
    left -= put;
  }
}

class FileWriter final : public ByteSink {
 public:
  explicit FileWriter(const Text& dos_path)
      : path_(dos_path),
        file_(CreateFileW(Widened(dos_path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)) {
    if (!file_.Valid()) {
      throw SystemFailure("cannot create", path_);
    }
  }

  void Write(const Text& bytes) override { WriteAll(file_.Get(), bytes, path_); }

  void Close() override {
    if (!file_.Release()) {
      throw SystemFailure("cannot close", path_);
    }
  }

 private:
  Text path_;
  OwnedHandle file_;
};

bool IsConsole(DWORD which) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

// An inheritable copy of one of korva's standard handles for the interpreter, or none:
// the original need not be inheritable (a console, or a handle some parent made).
HANDLE InheritableCopy(DWORD which) {
  const HANDLE original = GetStdHandle(which);
  HANDLE copy = nullptr;
  if (original == nullptr || original == INVALID_HANDLE_VALUE ||
      DuplicateHandle(GetCurrentProcess(), original, GetCurrentProcess(), &copy, 0, TRUE,
                      DUPLICATE_SAME_ACCESS) == 0) {
    return nullptr;
  }
  return copy;
}

std::wstring Interpreter() {
  const DWORD size = GetEnvironmentVariableW(L"COMSPEC", nullptr, 0);
  if (size > 1) {
    std::wstring comspec(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(L"COMSPEC", comspec.data(), size);
    if (length > 0 && length < size) {
      comspec.resize(length);
      return comspec;
    }
  }
  return L"\\COMMAND.COM";
}

// Quoting makes every other byte data, but a double quote would end the quoted text,
// and the interpreter expands percent signs even inside it.
void RefuseUnquotablePath(const Text& dos_path) {
  if (dos_path.find_first_of("\"%") != Text::npos) {
    throw RunFailure("a path the interpreter cannot take as data: " + dos_path);
  }
}

}  // namespace

void PrepareProcess() {
  // korva writes CR LF itself. Its console lines go straight to the handle, but the C
  // runtime's stdout must never turn them into CR CR LF either.
  _setmode(_fileno(stdout), _O_BINARY);
  _tzset();
}

CalendarDay TodayLocal() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_s(&local, &now) != 0) {
    throw RunFailure("no local date");
  }
  return CalendarDay{local.tm_mon + 1, local.tm_mday};
}

Text HostPath(const Text& dos_path) {
  return dos_path;
}

std::unique_ptr<ByteSource> OpenForReading(const Text& dos_path) {
  return std::make_unique<FileReader>(dos_path);
}

std::unique_ptr<ByteSink> OpenForWriting(const Text& dos_path) {
  return std::make_unique<FileWriter>(dos_path);
}

// Not locked yet on this host: the run goes ahead as before.
std::unique_ptr<BoardLock> LockBoard(const Text&) {
  return std::make_unique<BoardLock>();
}

void WriteConsole(const Text& bytes) {
  WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), bytes, "standard output");
}

void ShowThroughInterpreter(const Text& dos_path) {
  RefuseUnquotablePath(dos_path);
  const std::wstring interpreter = Interpreter();
  std::wstring command_line =
      L"\"" + interpreter + L"\" /C type \"" + Widened(HostPath(dos_path)) + L"\"";

  const OwnedHandle input(InheritableCopy(STD_INPUT_HANDLE));
  const OwnedHandle output(InheritableCopy(STD_OUTPUT_HANDLE));
  const OwnedHandle error(InheritableCopy(STD_ERROR_HANDLE));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input.Get();
  startup.hStdOutput = output.Get();
  startup.hStdError = error.Get();
  PROCESS_INFORMATION child{};
  // The interpreter is named as a path, so no search along PATH takes place.
  if (CreateProcessW(interpreter.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                     nullptr, &startup, &child) == 0) {
    throw SystemFailure("cannot start the command interpreter for", dos_path);
  }
  const OwnedHandle process(child.hProcess);
  const OwnedHandle thread(child.hThread);
  if (WaitForSingleObject(process.Get(), INFINITE) != WAIT_OBJECT_0) {
    throw SystemFailure("cannot wait for the command interpreter for", dos_path);
  }
}

void ReportConsoleFailure(const Text& report) {
  const Text line = "korva: " + report + "\r\n";
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD ignored = 0;
  WriteFile(error, line.data(), static_cast<DWORD>(line.size()), &ignored, nullptr);
  // GetConsoleMode, not _isatty: _isatty calls the NUL device a terminal too.
  if (IsConsole(STD_INPUT_HANDLE) && IsConsole(STD_OUTPUT_HANDLE)) {
    const char prompt[] = "Press Enter to end.\r\n";
    WriteFile(error, prompt, sizeof prompt - 1, &ignored, nullptr);
    char key = 0;
    ReadFile(GetStdHandle(STD_INPUT_HANDLE), &key, 1, &ignored, nullptr);
  }
}

}  // namespace korva
