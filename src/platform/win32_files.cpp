// The helpers every room of the Windows host shares (see win32_files.h).

#include "platform/win32_files.h"

#include <climits>

namespace korva {
namespace {

// Every file korva opens is opened as itself: a path that names a pipe must not let
// the pipe's server act with korva's rights.
constexpr DWORD kNoImpersonation = SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION;

// Converts in two passes: the call without a buffer gives the byte count, the second fills a text
// of that size. Because wide_size is an explicit count, no terminating null is counted or written.
// A conversion that fails gives an empty text.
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

}  // namespace

Text ErrorText(DWORD error) {
  wchar_t* message = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the message and stores its address
  // through the buffer argument, hence the cast of a pointer to a pointer.
  // FORMAT_MESSAGE_IGNORE_INSERTS leaves marks such as %1 as they are, since no arguments are
  // passed for them.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  Text text;
  if (length > 0 && length <= INT_MAX) {
    text = NarrowedFrom(message, static_cast<int>(length));
  }
  // The text is already copied, so the buffer can go; message is still null when no message was
  // found, which LocalFree accepts.
  LocalFree(message);
  // System messages usually end in a full stop and CR LF, which would split the reason. On an
  // English system error 5 becomes "Access is denied (Windows error 5)".
  while (!text.empty() &&
         (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  const Text code = "Windows error " + std::to_string(error);
  return text.empty() ? code : text + " (" + code + ")";
}

std::wstring Widened(const Text& bytes) {
  if (bytes.empty()) {
    return std::wstring();
  }
  // The conversion takes its length as an int, so a longer text must be refused before the cast
  // below.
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

Text Narrowed(const std::wstring& wide) {
  // An input too long for an int gives an empty text here, where Widened throws.
  if (wide.empty() || wide.size() > static_cast<std::size_t>(INT_MAX)) {
    return Text();
  }
  return NarrowedFrom(wide.data(), static_cast<int>(wide.size()));
}

OpenedFile OpenFile(const std::wstring& path, DWORD access, DWORD share, DWORD disposition,
                    DWORD flags) {
  const HANDLE handle = CreateFileW(path.c_str(), access, share, nullptr, disposition,
                                    flags | kNoImpersonation, nullptr);
  // The last error is read straight after CreateFileW and only on failure: a successful open with
  // CREATE_ALWAYS or OPEN_ALWAYS can leave ERROR_ALREADY_EXISTS behind.
  return OpenedFile{handle, handle == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS};
}

void RequireDiskFile(HANDLE file, const Text& what, const Text& path) {
  const DWORD type = GetFileType(file);
  // FILE_TYPE_UNKNOWN means either a failed call or a type that is really unknown; only the last
  // error, read before any other call, tells them apart.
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

BY_HANDLE_FILE_INFORMATION FileInformation(HANDLE file, const Text& path) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileInformationByHandle(file, &information) == 0) {
    const DWORD error = GetLastError();
    throw SystemFailure(error, "cannot look at", path);
  }
  return information;
}

// A file index is unique only within its volume, so the serial number has to be part of the
// identity.
FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& information) {
  return FileIdentity{information.dwVolumeSerialNumber, information.nFileIndexHigh,
                      information.nFileIndexLow};
}

DWORD WriteWhole(HANDLE handle, const Text& bytes) {
  const char* next = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    // WriteFile counts in a DWORD, so a text of 5368709120 bytes starts with a chunk of 4294967295
    // and leaves 1073741825.
    const DWORD chunk = left > MAXDWORD ? MAXDWORD : static_cast<DWORD>(left);
    DWORD put = 0;
    const BOOL written = WriteFile(handle, next, chunk, &put, nullptr);
    // A write that succeeds but puts 0 bytes is reported as ERROR_WRITE_FAULT; otherwise the loop
    // would never end.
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

}  // namespace korva
