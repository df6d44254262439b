#pragma once

// What a graph file's DOS path stands for on a Windows host: the file that is replaced
// (where a link leads, when the name is a link), and what of the old file the new one
// keeps. Decided from the opened files themselves, and the one place where every
// refusal before writing is made, for the writer and for the dry check alike.

#include <memory>
#include <string>

#include "platform/win32/files.h"
#include "platform/win32/path_links.h"
#include "platform/win32/run_inputs.h"
#include "text/text.h"

namespace korva {

// Who may read and change a graph file: the old file's access list goes to the new
// one, inheriting from the folder as the old one did, or not.
class AccessRights {
 public:
  // Those of the old graph file; a failure names `path`.
  static AccessRights Of(HANDLE old_file, const Text& path);
  // Gives `new_file` the rights read, if any were.
  void GiveTo(HANDLE new_file, const Text& path) const;

 private:
  struct LocalFreer {
    void operator()(void* memory) const { LocalFree(memory); }
  };
  std::unique_ptr<void, LocalFreer> descriptor_;
  PACL access_list_ = nullptr;  // inside descriptor_
  bool protected_ = false;
};

struct GraphTarget {
  std::unique_ptr<HeldFolders> folders;      // the path's folders, held while it is used
  Text path;                                 // the DOS path, as the reasons name it
  std::wstring replaced;                     // the path itself, or the file its link leads to
  DWORD attributes = FILE_ATTRIBUTE_NORMAL;  // the old file's, that the new one keeps
  AccessRights rights;                       // the old file's, when there is one
};

// Looks at what the DOS path names. A device name, a link korva does not follow among
// its folders or as the file, a folder, a read-only file or one the user korva runs as
// may not write, a file of several names, or a file the run reads or locks (one of
// `inputs`) is a RunFailure.
GraphTarget ResolveGraphTarget(const Text& dos_path, const RunInputs& inputs);

// A RunFailure where the file `information` describes, at `path`, is one of `inputs`:
// a file the run reads or locks the board with, which no graph file may replace.
void RefuseRunInput(const BY_HANDLE_FILE_INFORMATION& information, const Text& path,
                    const RunInputs& inputs);

// The path up to and with its last separator, empty for a bare name.
std::wstring DirectoryPart(const std::wstring& path);

}  // namespace korva
