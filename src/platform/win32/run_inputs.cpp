// The files a run reads or locks, opened and remembered (see run_inputs.h).

#include "platform/win32/run_inputs.h"

namespace korva {

void RunInputs::Open(const Text& dos_path, OwnedHandle& file) {
  // The error comes back inside OpenedFile, so nothing that file.Reset does to the thread's last
  // error can change the reason reported below.
  const OpenedFile opened = OpenFile(Widened(dos_path), GENERIC_READ, kShareEverything,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  file.Reset(opened.handle);
  if (!file.Valid()) {
    throw SystemFailure(opened.error, "cannot open", dos_path);
  }
  // The check runs before Remember, so a device or pipe that is refused never enters files_.
  RequireDiskFile(file.Get(), "the file", dos_path);
  Remember(file.Get(), dos_path, "reads");
}

void RunInputs::RememberLockFile(HANDLE file, const Text& host_path) {
  Remember(file, host_path, "locks the board with");
}

// The pointer leads into files_, so a later Remember that grows the vector can leave it dangling.
const RunInput* RunInputs::That(const FileIdentity& identity) const {
  for (const RunInput& known : files_) {
    if (known.identity == identity) {
      return &known;
    }
  }
  return nullptr;
}

void RunInputs::Remember(HANDLE file, const Text& host_path, const Text& use) {
  const FileIdentity identity = IdentityOf(FileInformation(file, host_path));
  // The first use wins: a file met again under another path keeps its first path and use.
  if (That(identity) == nullptr) {
    files_.push_back(RunInput{identity, host_path, use});
  }
}

}  // namespace korva
