// The board lock on a Windows host: LockFileEx on the first byte of the board's lock
// file in the graph directory, polled so that a run held up by another gives up in
// time.

#include "platform/win32/board_lock.h"

#include "platform/win32/files.h"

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

class GraphFolderLock final : public BoardLock {
 public:
  GraphFolderLock(const Text& graph_directory, MissingLockFile missing,
                  const std::function<void()>& waiting, RunInputs& inputs)
      : path_(graph_directory + "\\" + kBoardLockName), file_(INVALID_HANDLE_VALUE) {
    if (!OpenLockFile(missing, inputs)) {
      return;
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
      if (tried == 0) {
        waiting();
      }
      if (tried == kLockTries) {
        throw BoardHeldTooLong(path_);
      }
      Sleep(kLockPause);
    }
  }
  // Closing the handle gives the lock up.

  void RequireHeld() const override {
    if (!held_) {
      throw RunFailure(refusal_);
    }
  }

 private:
  // Opens the lock file, made if missing and a run; false, with the reason kept (or,
  // for a check that finds none, the board taken as held), when there is none to lock.
  // Shared for reading and writing but not for deletion, so that the file locked stays
  // the one the name leads to while it is open.
  bool OpenLockFile(MissingLockFile missing, RunInputs& inputs) {
    LockFileSecurity security;
    const bool made = missing == MissingLockFile::kMade;
    const OpenedFile opened = OpenFile(
        Widened(path_), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
        made ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_HIDDEN, made ? security.Get() : nullptr);
    file_.Reset(opened.handle);
    if (!file_.Valid()) {
      if (!made && opened.error == ERROR_FILE_NOT_FOUND) {
        held_ = true;
        return false;
      }
      refusal_ = SystemFailure(opened.error, "cannot open the board's lock file", path_).what();
      return false;
    }
    if (GetFileType(file_.Get()) != FILE_TYPE_DISK) {
      refusal_ = "the board's lock file " + path_ + " is not a file on a disk";
      file_.Release();
      return false;
    }
    inputs.RememberLockFile(file_.Get(), path_);
    return true;
  }

  Text path_;
  OwnedHandle file_;
  bool held_ = false;
  Text refusal_;
};

}  // namespace

// A graph directory that is missing fails when the lock file is opened, with the
// host's reason for it; it needs no name of its own here.
std::unique_ptr<BoardLock> LockBoard(const Text& graph_directory, const Text&,
                                     MissingLockFile missing, const std::function<void()>& waiting,
                                     RunInputs& inputs) {
  return std::make_unique<GraphFolderLock>(graph_directory, missing, waiting, inputs);
}

}  // namespace korva
