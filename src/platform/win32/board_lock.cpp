// The board lock on a Windows host: LockFileEx on the first byte of the board's lock
// file in the graph directory, polled so that a run held up by another gives up in
// time.

#include "platform/win32/board_lock.h"

#include <algorithm>

#include "platform/win32/files.h"
#include "platform/win32/graph_target.h"

// After windows.h, which it needs.
#include <sddl.h>

namespace korva {
namespace {

// Polled rather than waited for, so that a run held up by another gives up in time.
constexpr DWORD kLockPause = 100;  // milliseconds
constexpr int kLockTries = kMostBoardWaitSeconds * 1000 / kLockPause;

// Who may open a lock file korva makes: its owner, the system and the administrators,
// and nobody else, so that no reader of the board can take the lock. Inherited from
// nothing.
constexpr wchar_t kLockFileAccess[] = L"D:P(A;;FA;;;OW)(A;;FA;;;SY)(A;;FA;;;BA)";

// The security attributes of a new lock file; none where the host cannot build them
// (the folder's own then apply).
class LockFileSecurity {
 public:
  LockFileSecurity() {
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(kLockFileAccess, SDDL_REVISION_1,
                                                             &descriptor_, nullptr) != 0) {
      attributes_ = SECURITY_ATTRIBUTES{sizeof(SECURITY_ATTRIBUTES), descriptor_, FALSE};
    }
  }
  ~LockFileSecurity() { LocalFree(descriptor_); }
  LockFileSecurity(const LockFileSecurity&) = delete;
  LockFileSecurity& operator=(const LockFileSecurity&) = delete;

  SECURITY_ATTRIBUTES* Get() { return descriptor_ == nullptr ? nullptr : &attributes_; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_{};
};

}  // namespace

// The lock of one folder the board's graph files go into.
class BoardHold::FolderLock {
 public:
  // `folder`: the folder's DOS path up to and with its last separator, empty for the
  // current one.
  FolderLock(const Text& folder, MissingLockFile missing, RunInputs& inputs)
      : folder_(folder), path_(folder + kBoardLockName), file_(INVALID_HANDLE_VALUE) {
    OpenLockFile(missing, inputs);
  }

  const Text& Folder() const { return folder_; }

  // Takes the lock, waiting for a run that holds it; `waiting` is called once, unless
  // `told` says an earlier lock of the board called it already.
  void Lock(const std::function<void()>& waiting, bool& told) {
    if (!file_.Valid()) {
      return;  // nothing to lock, or refused: RequireHeld tells which
    }
    for (int tried = 0;; ++tried) {
      OVERLAPPED where{};
      if (LockFileEx(file_.Get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                     &where) != 0) {
        held_ = true;
        return;
      }
      const DWORD error = GetLastError();
      if (error != ERROR_LOCK_VIOLATION) {
        throw SystemFailure(error, "cannot lock", path_);
      }
      if (!told) {
        told = true;
        waiting();
      }
      if (tried == kLockTries) {
        throw BoardHeldTooLong(path_);
      }
      Sleep(kLockPause);
    }
  }
  // Closing the handle gives the lock up.

  void RequireHeld() const {
    if (!held_) {
      throw RunFailure(refusal_);
    }
  }

 private:
  // Opens the lock file, made if missing and a run; none is left open, with the reason
  // kept (or, for a check that finds none, the board taken as held), when there is none
  // to lock.
  // Shared for reading and writing but not for deletion, so that the file locked stays
  // the one the name leads to while it is open.
  void OpenLockFile(MissingLockFile missing, RunInputs& inputs) {
    LockFileSecurity security;
    const bool made = missing == MissingLockFile::kMade;
    const OpenedFile opened = OpenFile(
        Widened(path_), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
        made ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT,
        made ? security.Get() : nullptr);
    file_.Reset(opened.handle);
    if (!file_.Valid()) {
      if (!made && opened.error == ERROR_FILE_NOT_FOUND) {
        held_ = true;
        return;
      }
      refusal_ = SystemFailure(opened.error, "cannot open the board's lock file", path_).what();
      return;
    }
    refusal_ = Refusal();
    if (!refusal_.empty()) {
      file_.Release();
      return;
    }
    inputs.RememberLockFile(file_.Get(), path_);
  }

  // Why the lock file opened cannot be relied on: it is no file on a disk, a link (whose
  // target anyone who may write its folder could choose), or a file of several names
  // (another of which could be anyone's); empty when it can.
  Text Refusal() const {
    if (GetFileType(file_.Get()) != FILE_TYPE_DISK) {
      return "the board's lock file " + path_ + " is not a file on a disk";
    }
    const BY_HANDLE_FILE_INFORMATION information = FileInformation(file_.Get(), path_);
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      return "the board's lock file " + path_ +
             " is a symbolic link, which korva does not follow for its lock";
    }
    if (information.nNumberOfLinks > 1) {
      return "the board's lock file " + path_ + " has " + NumberText(information.nNumberOfLinks) +
             " names (hard links), so another name of it could be anyone's: remove it (del " +
             path_ + ")";
    }
    return Text();
  }

  Text folder_;
  Text path_;
  OwnedHandle file_;
  bool held_ = false;
  Text refusal_;
};

namespace {

// The folder part of a graph file's DOS path, up to and with its last separator.
Text FolderOf(const Text& dos_path) {
  return Narrowed(DirectoryPart(Widened(dos_path)));
}

// How Windows compares names: ignoring case.
int CompareNames(const Text& a, const Text& b) {
  return CompareStringOrdinal(Widened(a).c_str(), -1, Widened(b).c_str(), -1, TRUE);
}

}  // namespace

// A graph directory that is missing fails when the lock file is opened, with the
// host's reason for it; it needs no name of its own here.
BoardHold::BoardHold(const std::vector<Text>& graph_paths, const Text&, MissingLockFile missing,
                     const std::function<void()>& waiting, RunInputs& inputs) {
  std::vector<Text> folders;
  for (const Text& dos_path : graph_paths) {
    const Text folder = FolderOf(dos_path);
    if (std::none_of(folders.begin(), folders.end(), [&folder](const Text& known) {
          return CompareNames(known, folder) == CSTR_EQUAL;
        })) {
      folders.push_back(folder);
    }
  }
  // Always in one order, so that two runs whose folders overlap never wait for each
  // other.
  std::sort(folders.begin(), folders.end(),
            [](const Text& a, const Text& b) { return CompareNames(a, b) == CSTR_LESS_THAN; });
  bool told = false;
  for (const Text& folder : folders) {
    locks_.push_back(std::make_unique<FolderLock>(folder, missing, inputs));
    locks_.back()->Lock(waiting, told);
  }
}

BoardHold::~BoardHold() = default;

void BoardHold::RequireHeld(const Text& dos_path) const {
  const Text folder = FolderOf(dos_path);
  for (const auto& lock : locks_) {
    if (CompareNames(lock->Folder(), folder) == CSTR_EQUAL) {
      lock->RequireHeld();
      return;
    }
  }
  throw BoardNotHeld(dos_path);
}

}  // namespace korva
