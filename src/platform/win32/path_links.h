#pragma once

// The symbolic links and junctions among the folders of a path on a Windows host. An
// elevated run (an administrator's with the administrators' rights, or the system's)
// follows none: anyone who may make a junction in a folder it passes through could
// send its graph anywhere. Any other run follows a link only when it belongs to the
// user korva runs as, the administrators or the system, as a POSIX host follows only
// links of korva's user or root. While korva uses the path, each folder of it stays
// open, shared for reading and writing but not for deletion, so that none can be
// renamed or replaced meanwhile.

#include <memory>
#include <vector>

#include "platform/win32/files.h"
#include "text/text.h"

namespace korva {

class HeldFolders {
 public:
  // Holds the folders of `dos_path` (all but its last component) that exist, from the
  // first on, judging each. A folder that cannot be looked at, and a link korva does
  // not follow, end the holding with the reason kept.
  explicit HeldFolders(const Text& dos_path);

  // Why a folder was refused; empty when none was.
  const Text& Refusal() const { return refusal_; }
  // A RunFailure with that reason, if any.
  void RequireNoRefusal() const;

 private:
  std::vector<std::unique_ptr<OwnedHandle>> folders_;
  Text refusal_;
};

// Why korva does not follow the entry open at `entry` (opened with
// FILE_FLAG_OPEN_REPARSE_POINT and READ_CONTROL) that `path` names, calling it `what`;
// empty when it is no link, or one korva follows.
Text LinkRefusal(HANDLE entry, const std::wstring& path, const Text& what);

}  // namespace korva
