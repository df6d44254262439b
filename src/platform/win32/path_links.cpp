// The links among the folders of a path on a Windows host (see path_links_win32.h).

#include "platform/win32/path_links.h"

namespace korva {
namespace {

bool IsSeparator(wchar_t character) {
  return character == L'\\' || character == L'/';
}

// Where the path's first component after its root begins: past "C:", past a leading
// separator, past "\\server\share\" or the "\\?\" and "\\.\" prefixes.
std::size_t FirstComponent(const std::wstring& path) {
  std::size_t begin = 0;
  if (path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) &&
      (path[2] == L'?' || path[2] == L'.') && IsSeparator(path[3])) {
    begin = 4;
  } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    begin = 2;
    for (int separators = 0; begin < path.size() && separators < 2; ++begin) {
      separators += IsSeparator(path[begin]) ? 1 : 0;
    }
    return begin;
  }
  if (path.size() >= begin + 2 && path[begin + 1] == L':') {
    begin += 2;
  }
  while (begin < path.size() && IsSeparator(path[begin])) {
    ++begin;
  }
  return begin;
}

// Whether the entry is a symbolic link or a junction. Wine opens the folder a POSIX
// link leads to even when asked for the link itself; only the name's attributes then
// tell.
bool IsLink(HANDLE entry, const std::wstring& path) {
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (GetFileInformationByHandleEx(entry, FileAttributeTagInfo, &tag, sizeof tag) == 0) {
    return false;
  }
  if ((tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return tag.ReparseTag == IO_REPARSE_TAG_SYMLINK || tag.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT;
  }
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Opens the folder itself, a link not followed, to look at it and its owner, into
// `held`; where its owner may not be read, to look at it alone (a link of an owner
// korva cannot tell is not followed).
OpenedFile OpenFolderEntry(const std::wstring& folder, OwnedHandle& held) {
  constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
  constexpr DWORD kItself = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;
  OpenedFile opened =
      OpenFile(folder, FILE_READ_ATTRIBUTES | READ_CONTROL, kShare, OPEN_EXISTING, kItself);
  if (opened.handle == INVALID_HANDLE_VALUE && opened.error == ERROR_ACCESS_DENIED) {
    opened = OpenFile(folder, FILE_READ_ATTRIBUTES, kShare, OPEN_EXISTING, kItself);
  }
  held.Reset(opened.handle);
  return opened;
}

}  // namespace

Text LinkRefusal(HANDLE entry, const std::wstring& path, const Text& what) {
  if (!IsLink(entry, path)) {
    return Text();
  }
  if (RunsElevated()) {
    return what + " is a symbolic link or junction, which korva run elevated does not follow";
  }
  if (!OwnedByTheUserOrTheSystem(entry)) {
    return what + " is a symbolic link or junction of another user, which korva does not follow";
  }
  return Text();
}

HeldFolders::HeldFolders(const Text& dos_path) {
  const std::wstring path = Widened(dos_path);
  for (std::size_t end = FirstComponent(path); end < path.size(); ++end) {
    if (!IsSeparator(path[end]) || IsSeparator(path[end - 1])) {
      continue;
    }
    const std::wstring folder = path.substr(0, end);
    const Text shown = Narrowed(folder) + "\\";
    auto held = std::make_unique<OwnedHandle>(INVALID_HANDLE_VALUE);
    const OpenedFile opened = OpenFolderEntry(folder, *held);
    if (!held->Valid()) {
      if (opened.error != ERROR_FILE_NOT_FOUND && opened.error != ERROR_PATH_NOT_FOUND) {
        refusal_ = SystemFailure(opened.error, "cannot look at the directory", shown).what();
      }
      return;  // a missing folder fails where it is used, with its own reason
    }
    refusal_ = LinkRefusal(held->Get(), folder, "the directory " + shown);
    if (!refusal_.empty()) {
      return;
    }
    folders_.push_back(std::move(held));
  }
}

void HeldFolders::RequireNoRefusal() const {
  if (!refusal_.empty()) {
    throw RunFailure(refusal_);
  }
}

}  // namespace korva
