// The helpers every part of the Windows host shares (see files.h).

#include "platform/win32/files.h"

// After windows.h, which it needs.
#include <aclapi.h>

#include <climits>
#include <vector>

namespace korva {
namespace {

// Every file korva opens is opened as itself: a path that names a pipe must not let
// the pipe's server act with korva's rights.
constexpr DWORD kNoImpersonation = SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION;

// Converts in two passes, the first only measuring. The size is passed explicitly, so no ending
// null is counted or stored. A character that code page 437 lacks is replaced by another, so the
// result need not lead back to the same name.
Text NarrowedFrom(const wchar_t* wide, int wide_size) {
  Text text;
  const int size =
      WideCharToMultiByte(kDosCodePage, 0, wide, wide_size, nullptr, 0, nullptr, nullptr);
  if (size > 0) {
    text.resize(static_cast<std::size_t>(size));
    WideCharToMultiByte(kDosCodePage, 0, wide, wide_size, text.data(), size, nullptr, nullptr);
  }
  return text;
}

// The user of korva's own token, in `storage`; null where it cannot be read.
PSID UserOfToken(std::vector<char>& storage) {
  HANDLE token = nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) == 0) {
    return nullptr;
  }
  const OwnedHandle own_token(token);
  DWORD size = 0;
  // Expected to fail: with no buffer it only reports in size how many bytes the user's record
  // takes, as the identifier in it varies in length.
  GetTokenInformation(token, ::TokenUser, nullptr, 0, &size);
  storage.resize(size);
  if (size == 0 || GetTokenInformation(token, ::TokenUser, storage.data(), size, &size) == 0) {
    return nullptr;
  }
  // The identifier lies inside storage, so the caller must neither resize nor drop that vector
  // while using the pointer.
  return reinterpret_cast<TOKEN_USER*>(storage.data())->User.Sid;
}

// The owner of the file open at `file`, kept alive by `descriptor`; null where it
// cannot be read.
PSID OwnerOf(HANDLE file, PSECURITY_DESCRIPTOR& descriptor) {
  PSID owner = nullptr;
  descriptor = nullptr;
  // The owner points into the descriptor the system allocates here, so the caller frees only the
  // descriptor, with LocalFree.
  if (GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                      nullptr, &descriptor) != ERROR_SUCCESS) {
    return nullptr;
  }
  return owner;
}

// Whether the file's owner is the user korva runs as or, with `system_too`, the
// administrators or the system.
bool OwnedBy(HANDLE file, bool system_too) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const PSID owner = OwnerOf(file, descriptor);
  std::vector<char> storage;
  const PSID user = UserOfToken(storage);
  // An unreadable owner gives false whatever system_too says. An unreadable user only rules out
  // the first comparison, so the system's own files are still recognised.
  const bool owned = owner != nullptr &&
                     ((user != nullptr && EqualSid(owner, user) != 0) ||
                      (system_too && (IsWellKnownSid(owner, WinBuiltinAdministratorsSid) != 0 ||
                                      IsWellKnownSid(owner, WinLocalSystemSid) != 0)));
  // Freed only after the comparisons, as owner points into it; LocalFree accepts null, which is
  // what a failed read leaves.
  LocalFree(descriptor);
  return owned;
}

}  // namespace

Text ErrorText(DWORD error) {
  wchar_t* message = nullptr;
  // The system allocates the message, so it is freed below with LocalFree. Ignoring inserts
  // matters because some system messages hold placeholders such as %1, for which there are no
  // arguments here.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  Text text;
  if (length > 0 && length <= INT_MAX) {
    text = NarrowedFrom(message, static_cast<int>(length));
  }
  LocalFree(message);
  // System messages end in a full stop and a line break. Trimming them lets the code follow on the
  // same line, as in "Access is denied (Windows error 5)"; an error without a message gives the
  // code alone.
  while (!text.empty() &&
         (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  const Text code = "Windows error " + std::to_string(error);
  return text.empty() ? code : text + " (" + code + ")";
}

std::wstring Widened(const Text& bytes) {
  // The conversion call treats a size of 0 as an error, so an empty text is answered before it.
  if (bytes.empty()) {
    return std::wstring();
  }
  // The conversion takes its size as an int, and a larger one would turn negative or wrap in the
  // cast below.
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

// Unlike Widened, this never throws a RunFailure for its input: a text too long to convert comes
// back empty, just as an empty one does.
Text Narrowed(const std::wstring& wide) {
  if (wide.empty() || wide.size() > static_cast<std::size_t>(INT_MAX)) {
    return Text();
  }
  return NarrowedFrom(wide.data(), static_cast<int>(wide.size()));
}

OpenedFile OpenFile(const std::wstring& path, DWORD access, DWORD share, DWORD disposition,
                    DWORD flags, SECURITY_ATTRIBUTES* security) {
  const HANDLE handle = CreateFileW(path.c_str(), access, share, security, disposition,
                                    flags | kNoImpersonation, nullptr);
  // The error is fixed as ERROR_SUCCESS on success because CreateFileW can leave
  // ERROR_ALREADY_EXISTS behind even when it opened the file.
  return OpenedFile{handle, handle == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS};
}

void RequireDiskFile(HANDLE file, const Text& what, const Text& path) {
  const DWORD type = GetFileType(file);
  const DWORD error = GetLastError();
  if (type == FILE_TYPE_DISK) {
    return;
  }
  // An unknown type is returned both for a failed call and for a handle of no known kind; only the
  // last error tells them apart.
  if (type == FILE_TYPE_UNKNOWN && error != NO_ERROR) {
    throw SystemFailure(error, "cannot tell what kind of file is", what + " " + path);
  }
  const Text kind = type == FILE_TYPE_CHAR   ? "a device"
                    : type == FILE_TYPE_PIPE ? "a pipe"
                                             : "no file";
  throw RunFailure(what + " " + path + " is " + kind + ", not a file on a disk");
}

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

DWORD WriteWhole(HANDLE handle, const Text& bytes) {
  const char* next = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    // WriteFile counts in 32 bits, so a larger text goes in pieces: 5,000,000,000 bytes are asked
    // for as 4,294,967,295 and then the 705,032,705 left.
    const DWORD chunk = left > MAXDWORD ? MAXDWORD : static_cast<DWORD>(left);
    DWORD put = 0;
    const BOOL written = WriteFile(handle, next, chunk, &put, nullptr);
    // A write that succeeds but takes no bytes has no error of its own. It is given
    // ERROR_WRITE_FAULT, so that the loop ends instead of repeating forever and the caller does
    // not see success.
    const DWORD error = written == 0 ? GetLastError() : ERROR_WRITE_FAULT;
    if (written == 0 || put == 0) {
      return error;
    }
    next += put;
    left -= put;
  }
  return ERROR_SUCCESS;
}

void WriteAll(HANDLE handle, const Text& bytes, const Text& what) {
  if (const DWORD error = WriteWhole(handle, bytes)) {
    throw SystemFailure(error, "cannot write", what);
  }
}

bool RunsElevated() {
  HANDLE token = nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) == 0) {
    return true;  // nothing tells otherwise: taken as the more careful case
  }
  const OwnedHandle own_token(token);
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  // A failed query counts as elevated too, the same careful answer as for a token that cannot be
  // opened.
  return GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) == 0 ||
         elevation.TokenIsElevated != 0;
}

bool OwnedByTheUser(HANDLE file) {
  return OwnedBy(file, false);
}

bool OwnedByTheUserOrTheSystem(HANDLE file) {
  return OwnedBy(file, true);
}

// Asks the access list only: a read-only attribute or another program's sharing mode can still
// stop a write after a true answer.
bool UserMayWrite(HANDLE file) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // AccessCheck needs the owner and the group in the descriptor besides the access list, and fails
  // without them.
  constexpr SECURITY_INFORMATION kWho =
      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  if (GetSecurityInfo(file, SE_FILE_OBJECT, kWho, nullptr, nullptr, nullptr, nullptr,
                      &descriptor) != ERROR_SUCCESS) {
    return true;
  }
  HANDLE token = nullptr;
  HANDLE impersonation = nullptr;
  // Starts as allowed, so that a failure in any step below leaves the answer true; only a check
  // that ran to its end can make it false.
  BOOL allowed = TRUE;
  // AccessCheck accepts only an impersonation token, so the process's own token is duplicated into
  // one.
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &token) != 0 &&
      DuplicateToken(token, SecurityImpersonation, &impersonation) != 0) {
    GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                               FILE_ALL_ACCESS};
    DWORD wanted = FILE_WRITE_DATA;
    MapGenericMask(&wanted, &mapping);
    PRIVILEGE_SET privileges{};
    DWORD privileges_size = sizeof privileges;
    DWORD granted = 0;
    BOOL checked_allowed = FALSE;
    // The return value tells only whether the check could be made; its verdict is in
    // checked_allowed.
    if (AccessCheck(descriptor, impersonation, wanted, &mapping, &privileges, &privileges_size,
                    &granted, &checked_allowed) != 0) {
      allowed = checked_allowed;
    }
  }
  // Either handle may still be null after a failed step, which OwnedHandle passes over when it
  // closes.
  const OwnedHandle own_token(token);
  const OwnedHandle own_impersonation(impersonation);
  LocalFree(descriptor);
  return allowed != 0;
}

}  // namespace korva
