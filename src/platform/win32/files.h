#pragma once

// What every part of the Windows host shares: texts spelled through code page 437 for
// the wide (W) functions, the host's words for an error, owned handles, opening a
// file as itself, and telling which file a handle is.
//
// Texts are code-page-437 bytes, as the board's files and names were on DOS. Every
// path and command line is therefore turned into UTF-16 through code page 437 and
// handed to the wide functions, so that korva writes, and the interpreter types, the
// very same file whatever the ANSI code page of the machine is.

#include <windows.h>
// windows.h makes WriteConsole a macro for its own console function.
#undef WriteConsole

#include <string>

#include "text/run_failure.h"
#include "text/text.h"

namespace korva {

constexpr UINT kDosCodePage = 437;

// Reading lets the board go on writing, renaming or deleting its own files meanwhile.
constexpr DWORD kShareEverything = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The host's own words for an error, spelled in code page 437 as korva's texts are.
Text ErrorText(DWORD error);

// `error` is GetLastError() taken right after the failed call, before anything else
// could change it.
// A path of any length leaves the reason a readable line.
inline RunFailure SystemFailure(DWORD error, const Text& what, const Text& path) {
  return RunFailure(what + " " + ShownInReason(path) + ": " + ErrorText(error));
}

// A text in UTF-16 and back, through code page 437.
std::wstring Widened(const Text& bytes);
Text Narrowed(const std::wstring& wide);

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

// CreateFileW as korva opens every file: as itself, so that a path that names a pipe
// cannot let the pipe's server act with korva's rights. `security` is for a file made.
OpenedFile OpenFile(const std::wstring& path, DWORD access, DWORD share, DWORD disposition,
                    DWORD flags, SECURITY_ATTRIBUTES* security = nullptr);

// A console, a port, a printer or a pipe would wait for a keyboard or a peer, or take
// the graph somewhere else: only a file on a disk is read or replaced. Anything else is
// a RunFailure naming `what` and `path`.
void RequireDiskFile(HANDLE file, const Text& what, const Text& path);

// Which file a handle is, whatever name or link led to it.
struct FileIdentity {
  DWORD volume;
  DWORD index_high;
  DWORD index_low;

  bool operator==(const FileIdentity& other) const {
    return volume == other.volume && index_high == other.index_high && index_low == other.index_low;
  }
};

BY_HANDLE_FILE_INFORMATION FileInformation(HANDLE file, const Text& path);
FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& information);

// Writes all of `bytes`; gives ERROR_SUCCESS, or the error of the write that failed.
DWORD WriteWhole(HANDLE handle, const Text& bytes);

// WriteWhole, a failure being a RunFailure that names `what`.
void WriteAll(HANDLE handle, const Text& bytes, const Text& what);

// Whether korva runs elevated: as an administrator with the administrators' rights, or
// as the system.
bool RunsElevated();

// Whether the file open at `file` (with READ_CONTROL) belongs to the user korva runs
// as; false where its owner cannot be read.
bool OwnedByTheUser(HANDLE file);

// Whether it belongs to the user korva runs as, the administrators or the system: the
// owners whose links korva follows, as those of root are on a POSIX host.
bool OwnedByTheUserOrTheSystem(HANDLE file);

// Whether the file's access list lets the user korva runs as write its data (the
// handle needs READ_CONTROL); true where the host cannot tell, as the writing then will.
bool UserMayWrite(HANDLE file);

}  // namespace korva
