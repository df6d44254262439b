// Replacing a graph file whole on a Windows host: the bytes go to a hidden file beside
// it, flushed to the disk and renamed over the old file with MoveFileExW; and the dry
// check that decides what the writer would refuse.

#include "platform/win32/graph_file.h"

#include <algorithm>
#include <cwchar>
#include <utility>
#include <vector>

#include "platform/temporary_name.h"
#include "platform/win32/files.h"
#include "platform/win32/graph_target.h"
#include "platform/win32/interruption.h"

// After windows.h, which it needs.
#include <bcrypt.h>

namespace korva {
namespace {

// A reader showing the old graph to a caller may hold it open for a moment; the rename
// waits that long for it, no longer.
constexpr int kReplaceTries = 50;
constexpr DWORD kReplacePause = 100;  // milliseconds

// The marker of a new file's name, as the wide functions take it.
std::wstring Marker() {
  return Widened(kTemporaryMarker);
}

// The failure of a new file that cannot be made in the graph's folder, which says why
// korva needs one.
RunFailure CannotCreate(DWORD error, const GraphTarget& target) {
  const Text folder = Narrowed(DirectoryPart(target.replaced));
  return RunFailure("cannot make a new file in the graph folder " +
                    (folder.empty() ? "." : folder) + ": " + ErrorText(error) +
                    " (korva replaces " + target.path +
                    " whole: it writes a new file there and renames it over the old one)");
}

// A random part from the system's random source.
std::wstring DrawnRandomPart(const Text& path) {
  unsigned char drawn[kRandomPartLength];
  const NTSTATUS status =
      BCryptGenRandom(nullptr, drawn, sizeof drawn, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  if (status != 0) {
    throw RunFailure("cannot draw a random name for the new file of " + path);
  }
  return Widened(RandomPart(drawn));
}

// Whether a file that another program has open without sharing its deletion stands in
// the way of replacing `path`, as against a user who may not replace it at all: both
// give "access denied".
bool HeldByAnother(DWORD error, const std::wstring& path) {
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
    return true;
  }
  if (error != ERROR_ACCESS_DENIED) {
    return false;
  }
  const OpenedFile probe =
      OpenFile(path, DELETE, kShareEverything, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  const OwnedHandle probed(probe.handle);
  return !probed.Valid() && probe.error == ERROR_SHARING_VIOLATION;
}

// The hidden files of earlier runs ended before they could remove them (a power cut,
// the process ended from outside): only this graph's but `own`, and only those of the
// user korva runs as. Only a run's writer that is done removes them: the board's lock
// keeps other runs from writing meanwhile, and a check's trial file never gets that far.
void RemoveLeftovers(const std::wstring& replaced, const std::wstring& own) {
  const std::wstring prefix = replaced + Marker();
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW((prefix + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    return;
  }
  const std::wstring name_prefix = prefix.substr(DirectoryPart(prefix).size());
  std::vector<std::wstring> leftovers;
  do {
    const std::wstring name = found.cFileName;
    if (name.size() >= name_prefix.size() &&
        _wcsnicmp(name.c_str(), name_prefix.c_str(), name_prefix.size()) == 0 &&
        EndsInRandomPart(Narrowed(name), Narrowed(name_prefix).size()) &&
        (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0) {
      leftovers.push_back(DirectoryPart(prefix) + name);
    }
  } while (FindNextFileW(search, &found) != 0);
  FindClose(search);
  leftovers.erase(std::remove(leftovers.begin(), leftovers.end(), own), leftovers.end());
  for (const std::wstring& leftover : leftovers) {
    const OpenedFile opened = OpenFile(leftover, READ_CONTROL | DELETE, kShareEverything,
                                       OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
    const OwnedHandle file(opened.handle);
    if (file.Valid() && OwnedByTheUser(file.Get())) {
      // One that cannot be removed now is tried again by the next run.
      FILE_DISPOSITION_INFO disposition{TRUE};
      (void)SetFileInformationByHandle(file.Get(), FileDispositionInfo, &disposition,
                                       sizeof disposition);
    }
  }
}

// Replaces the graph file whole: the bytes go to a hidden file beside it, which Close()
// flushes to the disk and renames over the old file. Until then, and whenever the run
// fails or is interrupted before, the old file stays exactly as it was and the hidden
// one is removed.
class ReplacingWriter final : public ByteSink {
 public:
  ReplacingWriter(const Text& dos_path, const RunInputs& inputs, PlacedGraphs& placed)
      : dos_path_(dos_path),
        target_(ResolveGraphTarget(dos_path, inputs)),
        placed_(placed),
        file_(INVALID_HANDLE_VALUE) {
    CreateTemporaryFile();
  }
  ~ReplacingWriter() override {
    file_.Release();
    if (!temporary_.empty()) {
      ForgetRemovedByInterruption(temporary_, true);
    }
  }
  ReplacingWriter(const ReplacingWriter&) = delete;
  ReplacingWriter& operator=(const ReplacingWriter&) = delete;

  // A graph is a few kilobytes, which the display is checked against too: they go to
  // the file in one write when it is closed, not in one for each line.
  void Write(const Text& bytes) override { written_ += bytes; }

  void Close() override {
    WriteAll(file_.Get(), written_, Path());
    if (FlushFileBuffers(file_.Get()) == 0) {
      const DWORD error = GetLastError();
      throw SystemFailure(error, "cannot write", Path());
    }
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = target_.attributes;
    if (SetFileInformationByHandle(file_.Get(), FileBasicInfo, &basic, sizeof basic) == 0) {
      const DWORD error = GetLastError();
      throw SystemFailure(error, "cannot set the attributes of", Path());
    }
    target_.rights.GiveTo(file_.Get(), Path());
    RemoveLeftovers(target_.replaced, temporary_);
    if (!file_.Release()) {
      const DWORD error = GetLastError();
      throw SystemFailure(error, "cannot close", Path());
    }
    RenameOverTheOldFile();
    ForgetRemovedByInterruption(temporary_, false);
    temporary_.clear();
    // What the display holds the file to: these bytes, whatever is done to it from now.
    placed_.Remember(dos_path_, std::move(written_));
  }

 private:
  const Text& Path() const { return target_.path; }

  // Beside the graph, named after it, and hidden so the board lists only the graph.
  // Random names never collide in practice; a name that is taken is only drawn again.
  void CreateTemporaryFile() {
    for (int attempt = 1;; ++attempt) {
      const std::wstring temporary = target_.replaced + Marker() + DrawnRandomPart(Path());
      const OpenedFile opened = CreateRemovedByInterruption(temporary, [&temporary] {
        return OpenFile(temporary, GENERIC_WRITE | READ_CONTROL | WRITE_DAC,
                        FILE_SHARE_READ | FILE_SHARE_DELETE, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN);
      });
      if (opened.handle != INVALID_HANDLE_VALUE) {
        file_.Reset(opened.handle);
        temporary_ = temporary;
        return;
      }
      if (opened.error != ERROR_FILE_EXISTS || attempt == 10) {
        throw CannotCreate(opened.error, target_);
      }
    }
  }

  void RenameOverTheOldFile() const {
    for (int tried = 1;; ++tried) {
      if (MoveFileExW(temporary_.c_str(), target_.replaced.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) {
        return;
      }
      const DWORD error = GetLastError();
      if (!HeldByAnother(error, target_.replaced)) {
        throw SystemFailure(error, "cannot replace the graph file", Path());
      }
      if (tried == kReplaceTries) {
        throw SystemFailure(
            error,
            "cannot replace, within 5 seconds (another program may hold it open), the graph file",
            Path());
      }
      Sleep(kReplacePause);
    }
  }

  Text dos_path_;
  GraphTarget target_;
  PlacedGraphs& placed_;
  std::wstring temporary_;
  OwnedHandle file_;
  Text written_;
};

// The folder the new file would be made in, as a path that opens it: without its last
// separator, but for a root ("\" or "C:\"); the current one for a bare name.
std::wstring FolderOf(const std::wstring& path) {
  std::wstring folder = DirectoryPart(path);
  if (folder.empty()) {
    return L".";
  }
  const wchar_t last = folder.back();
  if (folder.size() > 1 && (last == L'\\' || last == L'/') && folder[folder.size() - 2] != L':') {
    folder.pop_back();
  }
  return folder;
}

// The error making a file in `folder` would give for the folder itself, or
// ERROR_SUCCESS: a missing folder or a file in its place is a path not found, and a
// folder the user korva runs as may not add a file to cannot be opened for that.
DWORD CreationRefusal(const std::wstring& folder) {
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : error;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return ERROR_PATH_NOT_FOUND;
  }
  const OpenedFile opened = OpenFile(folder, FILE_ADD_FILE | SYNCHRONIZE, kShareEverything,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  const OwnedHandle opened_folder(opened.handle);
  return opened_folder.Valid() ? ERROR_SUCCESS : opened.error;
}

// Whether the user korva runs as may make the new graph file, only making one tells in
// full: a hidden file of the new file's form, which goes as soon as it is closed.
void TryTheFolder(const GraphTarget& target) {
  const std::wstring trial = target.replaced + Marker() + DrawnRandomPart(target.path);
  const OpenedFile opened = OpenFile(trial, GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, CREATE_NEW,
                                     FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE);
  const OwnedHandle made(opened.handle);
  if (!made.Valid()) {
    throw CannotCreate(opened.error, target);
  }
}

}  // namespace

std::unique_ptr<ByteSink> OpenForWriting(const Text& dos_path, const RunInputs& inputs,
                                         PlacedGraphs& placed) {
  return std::make_unique<ReplacingWriter>(dos_path, inputs, placed);
}

Text CheckGraphFile(const Text& dos_path, const RunInputs& inputs) {
  const GraphTarget target = ResolveGraphTarget(dos_path, inputs);
  if (const DWORD refused = CreationRefusal(FolderOf(target.replaced))) {
    throw CannotCreate(refused, target);
  }
  TryTheFolder(target);
  return target.replaced == Widened(target.path) ? target.path : Narrowed(target.replaced);
}

}  // namespace korva
