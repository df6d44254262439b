// The Windows host: DOS paths as they are (the host ignores letter case), Win32 file
// handles, the system's local clock, the console's code page, and COMSPEC (or
// \COMMAND.COM) running "type" to show the graph.
//
// Texts are code-page-437 bytes, as the board's files and names were on DOS. Every
// path and command line is therefore turned into UTF-16 through code page 437 and
// handed to the wide (W) functions, so that korva writes, and the interpreter types,
// the very same file whatever the ANSI code page of the machine is.

#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>
// windows.h makes WriteConsole a macro for its own console function.
#undef WriteConsole

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <mutex>
#include <string>
#include <vector>

#include "platform/board_lock.h"
#include "platform/console.h"
#include "platform/dos_path.h"
#include "platform/file_reading.h"
#include "platform/graph_file.h"
#include "platform/interpreter.h"
#include "platform/local_date.h"
#include "platform/preparation.h"
#include "text/run_failure.h"

namespace korva {
namespace {

constexpr UINT kDosCodePage = 437;

// Every file korva opens is opened as itself: a path that names a pipe must not let
// the pipe's server act with korva's rights.
constexpr DWORD kNoImpersonation = SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION;

// Reading lets the board go on writing, renaming or deleting its own files meanwhile.
constexpr DWORD kShareEverything = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The host's own words for an error, spelled in code page 437 as korva's texts are.
Text ErrorText(DWORD error) {
  wchar_t* message = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  Text text;
  if (length > 0 && length <= INT_MAX) {
    const int wide_size = static_cast<int>(length);
    const int size =
        WideCharToMultiByte(kDosCodePage, 0, message, wide_size, nullptr, 0, nullptr, nullptr);
    if (size > 0) {
      text.resize(static_cast<std::size_t>(size));
      WideCharToMultiByte(kDosCodePage, 0, message, wide_size, text.data(), size, nullptr, nullptr);
    }
  }
  LocalFree(message);
  while (!text.empty() &&
         (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  const Text code = "Windows error " + std::to_string(error);
  return text.empty() ? code : text + " (" + code + ")";
}

// `error` is GetLastError() taken right after the failed call, before anything else
// could change it.
RunFailure SystemFailure(DWORD error, const Text& what, const Text& path) {
  return RunFailure(what + " " + path + ": " + ErrorText(error));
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
    const DWORD error = GetLastError();
    throw SystemFailure(error, "cannot convert", bytes);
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
  void Reset(HANDLE handle) {
    Release();
    handle_ = handle;
  }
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

// A file opened, or why not: the error is taken at once, before the path's wide
// spelling is freed.
struct OpenedFile {
  HANDLE handle;
  DWORD error;
};

OpenedFile OpenFile(const std::wstring& path, DWORD access, DWORD share, DWORD disposition,
                    DWORD flags) {
  const HANDLE handle = CreateFileW(path.c_str(), access, share, nullptr, disposition,
                                    flags | kNoImpersonation, nullptr);
  return OpenedFile{handle, handle == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS};
}

// A console, a port, a printer or a pipe would wait for a keyboard or a peer, or take
// the graph somewhere else: only a file on a disk is read or replaced.
void RequireDiskFile(HANDLE file, const Text& what, const Text& path) {
  const DWORD type = GetFileType(file);
  const DWORD error = GetLastError();
  if (type == FILE_TYPE_DISK) {
    return;
  }
  if (type == FILE_TYPE_UNKNOWN && error != NO_ERROR) {
    throw SystemFailure(error, "cannot tell what kind of file is", what + " " + path);
  }
  const Text kind = type == FILE_TYPE_CHAR   ? "a device"
                    : type == FILE_TYPE_PIPE ? "a pipe"
                                             : "no file";
  throw RunFailure(what + " " + path + " is " + kind + ", not a file on a disk");
}

// Which file a handle is, whatever name or link led to it.
struct FileIdentity {
  DWORD volume;
  DWORD index_high;
  DWORD index_low;

  bool operator==(const FileIdentity& other) const {
    return volume == other.volume && index_high == other.index_high && index_low == other.index_low;
  }
};

BY_HANDLE_FILE_INFORMATION FileInformation(HANDLE file, const Text& path) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileInformationByHandle(file, &information) == 0) {
    const DWORD error = GetLastError();
    throw SystemFailure(error, "cannot look at", path);
  }
  return information;
}

FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& information) {
  return FileIdentity{information.dwVolumeSerialNumber, information.nFileIndexHigh,
                      information.nFileIndexLow};
}

struct FileOfTheRun {
  FileIdentity identity;
  Text path;
};

// The files this run reads (the control file, the call log), so that a graph path
// naming one of them is refused instead of destroying it. The host layer alone keeps
// this, for the one run the process makes.
std::vector<FileOfTheRun>& FilesOfTheRun() {
  static std::vector<FileOfTheRun> files;
  return files;
}

void RememberFileOfTheRun(HANDLE file, const Text& path) {
  const FileIdentity identity = IdentityOf(FileInformation(file, path));
  for (const FileOfTheRun& known : FilesOfTheRun()) {
    if (known.identity == identity) {
      return;
    }
  }
  FilesOfTheRun().push_back(FileOfTheRun{identity, path});
}

// Opens an existing file of the run's inputs into `file`, for reading and sharing
// everything (the board may hold it open); anything but a disk file is a RunFailure. A
// directory cannot be opened this way at all, so it fails like a missing file.
void OpenInput(const Text& dos_path, OwnedHandle& file) {
  const OpenedFile opened = OpenFile(Widened(dos_path), GENERIC_READ, kShareEverything,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  file.Reset(opened.handle);
  if (!file.Valid()) {
    throw SystemFailure(opened.error, "cannot open", dos_path);
  }
  RequireDiskFile(file.Get(), "the file", dos_path);
  RememberFileOfTheRun(file.Get(), dos_path);
}

class FileReader final : public ByteSource {
 public:
  explicit FileReader(const Text& dos_path) : path_(dos_path), file_(INVALID_HANDLE_VALUE) {
    OpenInput(dos_path, file_);
    // What the board appends while this pass reads is left for the next run.
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file_.Get(), &size) == 0) {
      const DWORD error = GetLastError();
      throw SystemFailure(error, "cannot look at", path_);
    }
    left_ = static_cast<ULONGLONG>(size.QuadPart);
  }

  std::size_t Read(char* buffer, std::size_t size) override {
    ULONGLONG wanted = size > MAXDWORD ? MAXDWORD : size;
    wanted = wanted > left_ ? left_ : wanted;
    if (wanted == 0) {
      return 0;
    }
    DWORD got = 0;
    if (ReadFile(file_.Get(), buffer, static_cast<DWORD>(wanted), &got, nullptr) == 0) {
      const DWORD error = GetLastError();
      throw SystemFailure(error, "cannot read", path_);
    }
    left_ -= got;
    return got;
  }

 private:
  Text path_;
  OwnedHandle file_;
  ULONGLONG left_ = 0;
};

void WriteAll(HANDLE handle, const Text& bytes, const Text& what) {
  const char* next = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const DWORD chunk = left > MAXDWORD ? MAXDWORD : static_cast<DWORD>(left);
    DWORD put = 0;
    const BOOL written = WriteFile(handle, next, chunk, &put, nullptr);
    const DWORD error = written == 0 ? GetLastError() : ERROR_WRITE_FAULT;
    if (written == 0 || put == 0) {
      throw SystemFailure(error, "cannot write", what);
    }
    next += put;
    left -= put;
  }
}

// The temporary graph files not yet renamed into place, for Ctrl+C, Ctrl+Break and a
// closed console window, which end korva from a thread of their own without unwinding.
class UnfinishedFiles {
 public:
  static UnfinishedFiles& Instance() {
    static UnfinishedFiles files;
    return files;
  }

  void Add(const std::wstring& path) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!handler_installed_) {
      handler_installed_ = SetConsoleCtrlHandler(RemoveOnInterrupt, TRUE) != 0;
    }
    paths_.push_back(path);
  }

  // Removes the file if `remove` and forgets it.
  void Drop(const std::wstring& path, bool remove) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (remove) {
      DeleteFileW(path.c_str());
    }
    paths_.erase(std::remove(paths_.begin(), paths_.end(), path), paths_.end());
  }

 private:
  // The files are open with FILE_SHARE_DELETE, so they go as soon as korva's handles
  // close on its way out. FALSE: the next handler, and finally Windows' own end of the
  // process, still run.
  static BOOL WINAPI RemoveOnInterrupt(DWORD) {
    UnfinishedFiles& files = Instance();
    std::lock_guard<std::mutex> hold(files.mutex_);
    for (const std::wstring& path : files.paths_) {
      DeleteFileW(path.c_str());
    }
    files.paths_.clear();
    return FALSE;
  }

  std::mutex mutex_;
  std::vector<std::wstring> paths_;
  bool handler_installed_ = false;
};

// The path up to and with its last separator, empty for a bare name.
std::wstring DirectoryPart(const std::wstring& path) {
  const std::size_t separator = path.find_last_of(L"\\/:");
  return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
}

std::wstring FinalPath(HANDLE file, const Text& path) {
  std::wstring final_path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFinalPathNameByHandleW(
        file, final_path.data(), static_cast<DWORD>(final_path.size()), FILE_NAME_NORMALIZED);
    if (length == 0) {
      const DWORD error = GetLastError();
      throw SystemFailure(error, "cannot follow the link", path);
    }
    if (length < final_path.size()) {
      final_path.resize(length);
      return final_path;
    }
    final_path.resize(length);
  }
}

// A reader showing the old graph to a caller may hold it open for a moment; the rename
// waits that long for it, no longer.
constexpr int kReplaceTries = 50;
constexpr DWORD kReplacePause = 100;  // milliseconds

bool HeldByAnother(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
         error == ERROR_LOCK_VIOLATION;
}

// Replaces the graph file whole: the bytes go to a hidden file beside it, which Close()
// flushes to the disk and renames over the old file. Until then, and whenever the run
// fails or is interrupted before, the old file stays exactly as it was and the hidden
// one is removed.
class ReplacingWriter final : public ByteSink {
 public:
  explicit ReplacingWriter(const Text& dos_path)
      : path_(dos_path), target_(Widened(dos_path)), file_(INVALID_HANDLE_VALUE) {
    RefuseDeviceName();
    LookAtTheOldFile();
    CreateTemporaryFile();
  }
  ~ReplacingWriter() override {
    file_.Release();
    if (!temporary_.empty()) {
      UnfinishedFiles::Instance().Drop(temporary_, true);
    }
  }
  ReplacingWriter(const ReplacingWriter&) = delete;
  ReplacingWriter& operator=(const ReplacingWriter&) = delete;

  void Write(const Text& bytes) override { WriteAll(file_.Get(), bytes, path_); }

  void Close() override {
    if (FlushFileBuffers(file_.Get()) == 0) {
      const DWORD error = GetLastError();
      throw SystemFailure(error, "cannot write", path_);
    }
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = attributes_;
    if (SetFileInformationByHandle(file_.Get(), FileBasicInfo, &basic, sizeof basic) == 0) {
      const DWORD error = GetLastError();
      throw SystemFailure(error, "cannot set the attributes of", path_);
    }
    GiveAccessRights();
    if (!file_.Release()) {
      const DWORD error = GetLastError();
      throw SystemFailure(error, "cannot close", path_);
    }
    RenameOverTheOldFile();
    UnfinishedFiles::Instance().Drop(temporary_, false);
    temporary_.clear();
  }

 private:
  // "NUL", "COM1", "con.txt" and the like name devices in every folder; the host's
  // own reading of the path says so.
  void RefuseDeviceName() const {
    const DWORD size = GetFullPathNameW(target_.c_str(), 0, nullptr, nullptr);
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(target_.c_str(), size, full.data(), nullptr);
    if (size == 0 || length == 0 || length >= size) {
      const DWORD error = GetLastError();
      throw SystemFailure(error, "cannot make sense of the graph path", path_);
    }
    if (full.compare(0, 4, L"\\\\.\\") == 0) {
      throw RunFailure("the graph file " + path_ + " names a device, not a file on a disk");
    }
  }

  // Decided from the opened file itself: what it is, and whether the run reads it.
  void LookAtTheOldFile() {
    const OpenedFile opened = OpenFile(target_, FILE_READ_ATTRIBUTES | READ_CONTROL,
                                       kShareEverything, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    const OwnedHandle old_file(opened.handle);
    if (!old_file.Valid()) {
      if (opened.error == ERROR_FILE_NOT_FOUND || opened.error == ERROR_PATH_NOT_FOUND) {
        return;  // a new graph; a missing folder fails when the file is made
      }
      throw SystemFailure(opened.error, "cannot open the graph file", path_);
    }
    RequireDiskFile(old_file.Get(), "the graph file", path_);
    const BY_HANDLE_FILE_INFORMATION information = FileInformation(old_file.Get(), path_);
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      throw RunFailure("the graph file " + path_ + " is a folder");
    }
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
      throw RunFailure("the graph file " + path_ + " is read-only");
    }
    for (const FileOfTheRun& known : FilesOfTheRun()) {
      if (known.identity == IdentityOf(information)) {
        throw RunFailure("the graph file " + path_ + " is the same file as " + known.path +
                         ", which the run reads");
      }
    }
    constexpr DWORD kKept = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    KeepAccessRights(old_file.Get());
    const DWORD kept = information.dwFileAttributes & kKept;
    attributes_ = kept == 0 ? FILE_ATTRIBUTE_NORMAL : kept;
    // A link keeps being a link: when the name itself is another file than the one it
    // leads to, the file led to is the one replaced.
    const OpenedFile entry =
        OpenFile(target_, FILE_READ_ATTRIBUTES, kShareEverything, OPEN_EXISTING,
                 FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
    const OwnedHandle own_entry(entry.handle);
    if (!own_entry.Valid()) {
      throw SystemFailure(entry.error, "cannot open the graph file", path_);
    }
    if (!(IdentityOf(FileInformation(own_entry.Get(), path_)) == IdentityOf(information))) {
      replaced_ = FinalPath(old_file.Get(), path_);
    }
  }

  // Who may read and change the graph stays as it was: the old file's access list goes
  // to the new one, inheriting from the folder as the old one did, or not.
  void KeepAccessRights(HANDLE old_file) {
    PACL access_list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD error = GetSecurityInfo(old_file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                        nullptr, nullptr, &access_list, nullptr, &descriptor);
    if (error != ERROR_SUCCESS) {
      throw SystemFailure(error, "cannot read who may use the graph file", path_);
    }
    access_rights_.reset(descriptor);
    access_list_ = access_list;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    protected_ = GetSecurityDescriptorControl(descriptor, &control, &revision) != 0 &&
                 (control & SE_DACL_PROTECTED) != 0;
  }

  void GiveAccessRights() const {
    if (access_rights_ == nullptr) {
      return;
    }
    const SECURITY_INFORMATION what =
        DACL_SECURITY_INFORMATION |
        (protected_ ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION);
    const DWORD error =
        SetSecurityInfo(file_.Get(), SE_FILE_OBJECT, what, nullptr, nullptr, access_list_, nullptr);
    if (error != ERROR_SUCCESS) {
      throw SystemFailure(error, "cannot give the old access rights to", path_);
    }
  }

  // Beside the graph, named after it, and hidden so the board lists only the graph.
  void CreateTemporaryFile() {
    const std::wstring replaced = replaced_.empty() ? target_ : replaced_;
    const std::wstring name = replaced.substr(DirectoryPart(replaced).size());
    for (unsigned attempt = 0;; ++attempt) {
      wchar_t marker[32];
      std::swprintf(marker, sizeof marker / sizeof marker[0], L".korva-%lx%04x",
                    static_cast<unsigned long>(GetCurrentProcessId()),
                    (GetTickCount() + attempt * 7919u) & 0xFFFFu);
      const std::wstring temporary = DirectoryPart(replaced) + name + marker;
      UnfinishedFiles::Instance().Add(temporary);
      const OpenedFile opened =
          OpenFile(temporary, GENERIC_WRITE | READ_CONTROL | WRITE_DAC,
                   FILE_SHARE_READ | FILE_SHARE_DELETE, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN);
      if (opened.handle != INVALID_HANDLE_VALUE) {
        file_.Reset(opened.handle);
        temporary_ = temporary;
        return;
      }
      UnfinishedFiles::Instance().Drop(temporary, false);
      if (opened.error != ERROR_FILE_EXISTS || attempt == 100) {
        throw SystemFailure(opened.error, "cannot create", path_);
      }
    }
  }

  void RenameOverTheOldFile() const {
    const std::wstring replaced = replaced_.empty() ? target_ : replaced_;
    for (int tried = 1;; ++tried) {
      if (MoveFileExW(temporary_.c_str(), replaced.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) {
        return;
      }
      const DWORD error = GetLastError();
      if (!HeldByAnother(error)) {
        throw SystemFailure(error, "cannot replace the graph file", path_);
      }
      if (tried == kReplaceTries) {
        throw SystemFailure(
            error,
            "cannot replace, within 5 seconds (another program may hold it open), the graph file",
            path_);
      }
      Sleep(kReplacePause);
    }
  }

  Text path_;
  std::wstring target_;
  std::wstring replaced_;  // the file a link leads to, when the graph is a link
  std::wstring temporary_;
  DWORD attributes_ = FILE_ATTRIBUTE_NORMAL;
  struct LocalFreer {
    void operator()(void* memory) const { LocalFree(memory); }
  };
  std::unique_ptr<void, LocalFreer> access_rights_;
  PACL access_list_ = nullptr;  // inside access_rights_
  bool protected_ = false;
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

// The attribute that names the only handles a child inherits; none when `handles` is
// empty (nothing is inherited then).
class HandleList {
 public:
  HandleList(std::vector<HANDLE>& handles, const Text& dos_path) {
    if (handles.empty()) {
      return;
    }
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (InitializeProcThreadAttributeList(list_, 1, 0, &size) == 0) {
      const DWORD error = GetLastError();
      list_ = nullptr;
      throw SystemFailure(error, "cannot prepare the command interpreter for", dos_path);
    }
    if (UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.data(),
                                  handles.size() * sizeof(HANDLE), nullptr, nullptr) == 0) {
      const DWORD error = GetLastError();
      DeleteProcThreadAttributeList(list_);
      list_ = nullptr;
      throw SystemFailure(error, "cannot prepare the command interpreter for", dos_path);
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

// The console's output code page as it was before the run, 0 while korva has not
// changed it. The console belongs to whoever started korva (a board's event, an
// operator's window), so it gets its own code page back on every way out.
UINT code_page_to_restore = 0;

void RestoreConsoleCodePage() {
  const UINT previous = code_page_to_restore;
  code_page_to_restore = 0;
  if (previous != 0) {
    SetConsoleOutputCP(previous);
  }
}

// Ctrl+C, Ctrl+Break and a closed console window end korva in Windows' default way,
// which runs no exit handler of the C runtime: put the code page back first.
BOOL WINAPI RestoreCodePageOnInterrupt(DWORD) {
  RestoreConsoleCodePage();
  return FALSE;
}

// The graph and korva's own lines are code-page-437 bytes, and the interpreter's
// "type" copies them as they are: a console showing them must read them as 437.
// Output redirected to a file or a pipe has no code page and is left alone.
void UseDosCodePageOnConsole() {
  if (!IsConsole(STD_OUTPUT_HANDLE)) {
    return;
  }
  const UINT previous = GetConsoleOutputCP();
  if (previous == 0 || previous == kDosCodePage) {
    return;
  }
  if (SetConsoleOutputCP(kDosCodePage) == 0) {
    return;  // the bytes still reach the console, only drawn in its own code page
  }
  code_page_to_restore = previous;
  // A normal end and the error trap's end both leave through exit().
  std::atexit(RestoreConsoleCodePage);
  SetConsoleCtrlHandler(RestoreCodePageOnInterrupt, TRUE);
}

}  // namespace

void PrepareInterpreter() {}
void PrepareGraphFiles() {}
void PrepareLocalDate() {}

void PrepareConsole() {
  // korva writes CR LF itself. Its console lines go straight to the handle, but the C
  // runtime's stdout must never turn them into CR CR LF either.
  _setmode(_fileno(stdout), _O_BINARY);
  UseDosCodePageOnConsole();
}

// The system's own local date: the C runtime would read TZ, and it understands only
// the POSIX form ("EST5EDT"); a zone name such as "Europe/Berlin", which a board's
// environment may well hold, it silently takes for UTC.
CalendarDay TodayLocal() {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  return CalendarDay{local.wMonth, local.wDay};
}

// The local date comes from the system's own zone; TZ names no file here.
Text TimeZoneNote() {
  return Text();
}

Text HostPath(const Text& dos_path) {
  return dos_path;
}

std::unique_ptr<ByteSource> OpenForReading(const Text& dos_path) {
  return std::make_unique<FileReader>(dos_path);
}

std::unique_ptr<ByteSink> OpenForWriting(const Text& dos_path) {
  return std::make_unique<ReplacingWriter>(dos_path);
}

namespace {

// Windows' byte-range locks are not advisory: they stop reads of the bytes they cover,
// through other handles of korva too. So the lock covers one byte far past any end a
// control file has, and every reader of KORVA.CTL goes on reading it.
constexpr DWORD kLockOffsetHigh = 0x40000000;

// Polled rather than waited for, so that a run held up by another gives up in time.
constexpr DWORD kLockPause = 100;  // milliseconds
constexpr int kLockTries = kMostBoardWaitSeconds * 1000 / kLockPause;

class ControlFileLock final : public BoardLock {
 public:
  explicit ControlFileLock(const Text& dos_path) : file_(INVALID_HANDLE_VALUE) {
    OpenInput(dos_path, file_);
    for (int tried = 0;; ++tried) {
      OVERLAPPED where{};
      where.OffsetHigh = kLockOffsetHigh;
      if (LockFileEx(file_.Get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                     &where) != 0) {
        return;
      }
      const DWORD error = GetLastError();
      if (error != ERROR_LOCK_VIOLATION) {
        throw SystemFailure(error, "cannot lock", dos_path);
      }
      if (tried == kLockTries) {
        throw BoardHeldTooLong(dos_path);
      }
      Sleep(kLockPause);
    }
  }
  // Closing the handle gives the lock up.

 private:
  OwnedHandle file_;
};

}  // namespace

std::unique_ptr<BoardLock> LockBoard(const Text& control_file_dos_path) {
  return std::make_unique<ControlFileLock>(control_file_dos_path);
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
  std::vector<HANDLE> passed;
  for (const OwnedHandle* handle : {&input, &output, &error}) {
    if (handle->Valid()) {
      passed.push_back(handle->Get());
    }
  }
  // Only these three reach the interpreter, whatever else korva holds inheritable
  // (handles its own parent left it, say).
  const HandleList handle_list(passed, dos_path);
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = input.Get();
  startup.StartupInfo.hStdOutput = output.Get();
  startup.StartupInfo.hStdError = error.Get();
  startup.lpAttributeList = handle_list.Get();
  PROCESS_INFORMATION child{};
  // The interpreter is named as a path, so no search along PATH takes place.
  if (CreateProcessW(interpreter.c_str(), command_line.data(), nullptr, nullptr,
                     passed.empty() ? FALSE : TRUE, EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                     &startup.StartupInfo, &child) == 0) {
    const DWORD failure = GetLastError();
    throw SystemFailure(failure, "cannot start the command interpreter for", dos_path);
  }
  const OwnedHandle process(child.hProcess);
  const OwnedHandle thread(child.hThread);
  if (WaitForSingleObject(process.Get(), INFINITE) != WAIT_OBJECT_0) {
    const DWORD failure = GetLastError();
    throw SystemFailure(failure, "cannot wait for the command interpreter for", dos_path);
  }
}

void ReportConsoleFailure(const Text& report) {
  WriteReasonLine(report);
  // GetConsoleMode, not _isatty: _isatty calls the NUL device a terminal too.
  if (IsConsole(STD_INPUT_HANDLE) && IsConsole(STD_OUTPUT_HANDLE)) {
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    DWORD ignored = 0;
    const char prompt[] = "Press Enter to end.\r\n";
    WriteFile(error, prompt, sizeof prompt - 1, &ignored, nullptr);
    char key = 0;
    ReadFile(GetStdHandle(STD_INPUT_HANDLE), &key, 1, &ignored, nullptr);
  }
}

const char kHostLineEnd[] = "\r\n";

// The reason's bytes stay code page 437, as the console's lines do.
void WriteReasonLine(const Text& reason) {
  const Text line = "korva: " + reason + kHostLineEnd;
  DWORD ignored = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), line.data(), static_cast<DWORD>(line.size()), &ignored,
            nullptr);
}

PathProbe ProbePath(const Text& dos_path) {
  PathProbe probe;
  probe.host_path = HostPath(dos_path);
  const std::wstring wide_path = Widened(probe.host_path);
  const DWORD attributes = GetFileAttributesW(wide_path.c_str());
  const DWORD error = GetLastError();
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    probe.host_error = "Windows error " + std::to_string(error);
    return probe;
  }
  probe.kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::kDirectory
               : (attributes & FILE_ATTRIBUTE_DEVICE) != 0  ? PathKind::kOther
                                                            : PathKind::kRegularFile;
  return probe;
}

}  // namespace korva
