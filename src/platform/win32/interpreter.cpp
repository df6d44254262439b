// Showing the graph on a Windows host: COMSPEC (else \COMMAND.COM) started with
// /C type and the graph's path in double quotes, inheriting only the three standard
// handles, while korva holds the graph, checked to be what it wrote, so that nobody
// may change, replace or remove it until the interpreter has typed it.

#include "platform/win32/interpreter.h"

#include <algorithm>
#include <vector>

#include "platform/win32/dos_path.h"
#include "platform/win32/files.h"

namespace korva {
namespace {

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

// The attribute that names the only handles a child inherits; none when `handles` is
// empty (nothing is inherited then).
class HandleList {
 public:
  HandleList(std::vector<HANDLE>& handles, const Text& interpreter) {
    if (handles.empty()) {
      return;
    }
    SIZE_T size = 0;
    // Asked for its size only, the call fails by design and gives the size.
    (void)InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (InitializeProcThreadAttributeList(list_, 1, 0, &size) == 0) {
      const DWORD error = GetLastError();
      list_ = nullptr;
      throw SystemFailure(error, "cannot prepare the start of", interpreter);
    }
    if (UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.data(),
                                  handles.size() * sizeof(HANDLE), nullptr, nullptr) == 0) {
      const DWORD error = GetLastError();
      DeleteProcThreadAttributeList(list_);
      list_ = nullptr;
      throw SystemFailure(error, "cannot prepare the start of", interpreter);
    }
  }
  ~HandleList() {
    if (list_ != nullptr) {
      DeleteProcThreadAttributeList(list_);
    }
  }
  HandleList(const HandleList&) = delete;
  HandleList& operator=(const HandleList&) = delete;

  LPPROC_THREAD_ATTRIBUTE_LIST Get() const { return list_; }

 private:
  std::vector<char> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// Inheritable copies of korva's standard input, output and error, for the interpreter.
struct StandardHandles {
  const OwnedHandle input{InheritableCopy(STD_INPUT_HANDLE)};
  const OwnedHandle output{InheritableCopy(STD_OUTPUT_HANDLE)};
  const OwnedHandle error{InheritableCopy(STD_ERROR_HANDLE)};

  std::vector<HANDLE> Copied() const {
    std::vector<HANDLE> copied;
    for (const OwnedHandle* handle : {&input, &output, &error}) {
      if (handle->Valid()) {
        copied.push_back(handle->Get());
      }
    }
    return copied;
  }
};

// Named as the POSIX host names it: the program that would not start, not the graph.
RunFailure CannotStart(DWORD error, const std::wstring& interpreter) {
  return SystemFailure(error, "cannot start", Narrowed(interpreter));
}

// COMSPEC when it is set and not empty, taken as a path; otherwise the DOS default.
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

// What the display starts: the interpreter, and its command line of "type" and the
// graph's path in double quotes.
struct Display {
  std::wstring interpreter;
  std::wstring command_line;
};

Display DisplayOf(const Text& dos_path) {
  RefuseUnquotablePath(dos_path);
  const std::wstring interpreter = Interpreter();
  return Display{interpreter,
                 L"\"" + interpreter + L"\" /C type \"" + Widened(HostPath(dos_path)) + L"\""};
}

// The error CreateProcessW would give for an interpreter it cannot start, or
// ERROR_SUCCESS: it opens the program for executing as this does, which a missing file,
// a folder and a file the user korva runs as may not execute refuse. What the file holds
// (no program at all) only the start itself tells.
DWORD StartRefusal(const std::wstring& interpreter) {
  const OpenedFile opened = OpenFile(interpreter, FILE_EXECUTE | SYNCHRONIZE,
                                     FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING, 0);
  const OwnedHandle program(opened.handle);
  return program.Valid() ? ERROR_SUCCESS : opened.error;
}

// Whether the file open at `file` holds exactly `expected`; a file that cannot be read
// gives a failure naming `path`.
bool HoldsExactly(HANDLE file, const Text& expected, const Text& path) {
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file, &size) == 0) {
    const DWORD error = GetLastError();
    throw SystemFailure(error, "cannot read back the graph file", path);
  }
  if (static_cast<unsigned long long>(size.QuadPart) != expected.size()) {
    return false;
  }
  Text bytes(expected.size(), '\0');
  DWORD got = 0;
  for (std::size_t read = 0; read < bytes.size(); read += got) {
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - read, 1 << 20));
    if (ReadFile(file, &bytes[read], wanted, &got, nullptr) == 0 || got == 0) {
      const DWORD error = got == 0 ? ERROR_HANDLE_EOF : GetLastError();
      throw SystemFailure(error, "cannot read back the graph file", path);
    }
  }
  return bytes == expected;
}

// The graph this run put at `dos_path`, open for reading and sharing nothing but
// reading for as long as this lives: nobody may open it to write, rename something
// over it or remove it meanwhile, and "type" may still open it to read. What it holds
// is checked against what the run wrote, so that a file another program changed or
// renamed over it in the moment after the rename is refused, never shown.
class HeldGraph {
 public:
  HeldGraph(const Text& dos_path, const PlacedGraphs& placed) : file_(INVALID_HANDLE_VALUE) {
    const Text path = HostPath(dos_path);
    const Text* written = placed.At(dos_path);
    if (written == nullptr) {
      throw RunFailure("the graph file " + path + " was not written by this run");
    }
    const OpenedFile opened =
        OpenFile(Widened(path), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0);
    file_.Reset(opened.handle);
    if (!file_.Valid()) {
      throw SystemFailure(opened.error, "cannot hold, while it is shown, the graph file", path);
    }
    RequireDiskFile(file_.Get(), "the graph file", path);
    if (!HoldsExactly(file_.Get(), *written, path)) {
      throw RunFailure("the graph file " + path +
                       " no longer holds what korva wrote (another program changed or "
                       "replaced it), so it is not shown");
    }
  }

 private:
  OwnedHandle file_;
};

}  // namespace

void ShowThroughInterpreter(const Text& dos_path, const PlacedGraphs& placed) {
  Display display = DisplayOf(dos_path);
  const HeldGraph held(dos_path, placed);
  const StandardHandles standard;
  std::vector<HANDLE> passed = standard.Copied();
  // Only these three reach the interpreter, whatever else korva holds inheritable
  // (handles its own parent left it, say).
  const HandleList handle_list(passed, Narrowed(display.interpreter));
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = standard.input.Get();
  startup.StartupInfo.hStdOutput = standard.output.Get();
  startup.StartupInfo.hStdError = standard.error.Get();
  startup.lpAttributeList = handle_list.Get();
  PROCESS_INFORMATION child{};
  // The interpreter is named as a path, so no search along PATH takes place.
  if (CreateProcessW(display.interpreter.c_str(), display.command_line.data(), nullptr, nullptr,
                     passed.empty() ? FALSE : TRUE, EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                     &startup.StartupInfo, &child) == 0) {
    const DWORD failure = GetLastError();
    throw CannotStart(failure, display.interpreter);
  }
  const OwnedHandle process(child.hProcess);
  const OwnedHandle thread(child.hThread);
  if (WaitForSingleObject(process.Get(), INFINITE) != WAIT_OBJECT_0) {
    const DWORD failure = GetLastError();
    throw SystemFailure(failure, "cannot wait for", Narrowed(display.interpreter));
  }
}

Text CheckInterpreter(const Text& dos_path) {
  const Display display = DisplayOf(dos_path);
  if (const DWORD refused = StartRefusal(display.interpreter)) {
    throw CannotStart(refused, display.interpreter);
  }
  return Narrowed(display.interpreter);
}

}  // namespace korva
