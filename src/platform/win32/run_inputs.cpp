// The files a run reads or locks, opened and remembered (see run_inputs_win32.h).

#include "platform/win32/run_inputs.h"

#include <vector>

namespace korva {
namespace {

// The host layer alone keeps this, for the one run the process makes.
std::vector<RunInput>& RunInputs() {
  static std::vector<RunInput> files;
  return files;
}

void Remember(HANDLE file, const Text& host_path, const Text& use) {
  const FileIdentity identity = IdentityOf(FileInformation(file, host_path));
  if (RunInputThatIs(identity) == nullptr) {
    RunInputs().push_back(RunInput{identity, host_path, use});
  }
}

}  // namespace

void OpenRunInput(const Text& dos_path, OwnedHandle& file) {
  const OpenedFile opened = OpenFile(Widened(dos_path), GENERIC_READ, kShareEverything,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  file.Reset(opened.handle);
  if (!file.Valid()) {
    throw SystemFailure(opened.error, "cannot open", dos_path);
  }
  RequireDiskFile(file.Get(), "the file", dos_path);
  Remember(file.Get(), dos_path, "reads");
}

void RememberBoardLockFile(HANDLE file, const Text& host_path) {
  Remember(file, host_path, "locks the board with");
}

const RunInput* RunInputThatIs(const FileIdentity& identity) {
  for (const RunInput& known : RunInputs()) {
    if (known.identity == identity) {
      return &known;
    }
  }
  return nullptr;
}

}  // namespace korva
