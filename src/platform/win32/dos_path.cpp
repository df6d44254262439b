// DOS paths on a Windows host (see dos_path.h).

#include "platform/win32/dos_path.h"

#include <string>

#include "platform/win32/files.h"

namespace korva {

Text HostPath(const Text& dos_path) {
  return dos_path;
}

// Nothing here throws for a path that cannot be looked at: the reason goes into host_error and
// kind keeps the value PathProbe starts with.
PathProbe ProbePath(const Text& dos_path) {
  PathProbe probe;
  probe.host_path = HostPath(dos_path);
  const std::wstring wide_path = Widened(probe.host_path);
  const DWORD attributes = GetFileAttributesW(wide_path.c_str());
  // Read straight after the lookup, since a later call could overwrite it; it has a meaning only
  // when the lookup failed.
  const DWORD error = GetLastError();
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    probe.host_error = ErrorText(error);
    return probe;
  }
  probe.kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::kDirectory
               : (attributes & FILE_ATTRIBUTE_DEVICE) != 0  ? PathKind::kOther
                                                            : PathKind::kRegularFile;
  return probe;
}

Text CurrentFolder() {
  // With no buffer the call gives the size including the ending null, the second call the length
  // without it: C:\DATA gives 8, then 7. A length not below size means the folder changed to a
  // longer one in between, and the answer is then empty.
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  std::wstring name(size, L'\0');
  const DWORD length = size > 0 ? GetCurrentDirectoryW(size, name.data()) : 0;
  if (length == 0 || length >= size) {
    return Text();
  }
  name.resize(length);
  return Narrowed(name);
}

Text UserShown() {
  wchar_t name[256];
  DWORD size = sizeof name / sizeof name[0];
  return GetUserNameW(name, &size) != 0 ? Narrowed(name) : Text("the user korva runs as");
}

}  // namespace korva
