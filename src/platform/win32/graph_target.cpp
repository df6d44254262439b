// The graph target's resolution on a Windows host (see graph_target_win32.h).

#include "platform/win32/graph_target.h"

// After windows.h, which it needs.
#include <aclapi.h>

#include "platform/win32/path_links.h"
#include "platform/win32/run_inputs.h"

namespace korva {

// Turns a DOS path into a GraphTarget, throwing at the first thing that rules the path out.
// ResolveGraphTarget drives it: the name is tested for a device, its folders are opened and held,
// and then the file is opened through any link and judged from that handle. A new file leaves the
// target's defaults standing, while an old one adds its access rights, kept attributes and the
// path to replace. AccessRights::Of reads those rights, and GiveTo puts them on the new file.
void RefuseRunInput(const BY_HANDLE_FILE_INFORMATION& information, const Text& path,
                    const RunInputs& inputs) {
  if (const RunInput* known = inputs.That(IdentityOf(information))) {
    throw RunFailure("the graph file " + path + " is the same file as " + known->host_path +
                     ", which the run " + known->use);
  }
}
namespace {

// "NUL", "COM1", "con.txt" and the like name devices in every folder; the host's
// own reading of the path says so.
void RefuseDeviceName(const std::wstring& wide_path, const Text& path) {
  const DWORD size = GetFullPathNameW(wide_path.c_str(), 0, nullptr, nullptr);
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(wide_path.c_str(), size, full.data(), nullptr);
  // The first call gives the size with the terminating null, the second the length without it, so
  // a length that reaches the size means the text did not fit.
  if (size == 0 || length == 0 || length >= size) {
    const DWORD error = GetLastError();
    throw SystemFailure(error, "cannot make sense of the graph path", path);
  }
  // NUL comes back as \\.\NUL, so the first four characters tell a device.
  if (full.compare(0, 4, L"\\\\.\\") == 0) {
    throw RunFailure("the graph file " + path + " names a device, not a file on a disk");
  }
}

// A file the user korva runs as may not write is not the operator's to replace, and a
// file of several names would go on showing the old graph under the others.
void RefuseWhatCannotBeReplaced(HANDLE old_file, const BY_HANDLE_FILE_INFORMATION& information,
                                const Text& path, const RunInputs& inputs) {
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    throw RunFailure("the graph file " + path + " is a folder");
  }
  // Comes before the read-only and access tests, so that an input which is also read-only is
  // reported as an input.
  RefuseRunInput(information, path, inputs);
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    throw RunFailure("the graph file " + path + " is read-only");
  }
  // The handle was opened for attributes and security information alone, so having it proves
  // nothing about writing.
  if (!UserMayWrite(old_file)) {
    throw SystemFailure(ERROR_ACCESS_DENIED, "the user korva runs as may not write the graph file",
                        path);
  }
  if (information.nNumberOfLinks > 1) {
    throw RunFailure("the graph file " + path + " has " + NumberText(information.nNumberOfLinks) +
                     " names (hard links), and its other names would keep the old graph");
  }
}

// Masks the old attributes down to those carried over: hidden, archive and compressed (0x822)
// become hidden and archive (0x22). When none is left the result is FILE_ATTRIBUTE_NORMAL, which
// is valid only by itself.
DWORD KeptAttributes(const BY_HANDLE_FILE_INFORMATION& information) {
  constexpr DWORD kKept = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  const DWORD kept = information.dwFileAttributes & kKept;
  return kept == 0 ? FILE_ATTRIBUTE_NORMAL : kept;
}

std::wstring FinalPath(HANDLE file, const Text& path) {
  std::wstring final_path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFinalPathNameByHandleW(
        file, final_path.data(), static_cast<DWORD>(final_path.size()), FILE_NAME_NORMALIZED);
    if (length == 0) {
      const DWORD error = GetLastError();
      throw SystemFailure(error, "cannot follow the link", path);
    }
    // On success the length leaves out the terminating null, but for a buffer too small it counts
    // it. A path of 300 characters gives 301 against the first 260, then 300 against 301 on the
    // next round.
    if (length < final_path.size()) {
      final_path.resize(length);
      return final_path;
    }
    final_path.resize(length);
  }
}

// A link keeps being a link: when the name itself is another file than the one it
// leads to, the file led to is the one replaced, if korva follows the link.
std::wstring WhereTheNameLeads(HANDLE old_file, const BY_HANDLE_FILE_INFORMATION& information,
                               const std::wstring& wide_path, const Text& path) {
  // Opens the name itself, not what it leads to; READ_CONTROL lets LinkRefusal look at the link's
  // owner.
  const OpenedFile entry =
      OpenFile(wide_path, FILE_READ_ATTRIBUTES | READ_CONTROL, kShareEverything, OPEN_EXISTING,
               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
  const OwnedHandle own_entry(entry.handle);
  if (!own_entry.Valid()) {
    throw SystemFailure(entry.error, "cannot open the graph file", path);
  }
  // The same identity through both opens means no link was followed, so the path stays as it was
  // given.
  if (IdentityOf(FileInformation(own_entry.Get(), path)) == IdentityOf(information)) {
    return wide_path;
  }
  const Text refusal = LinkRefusal(own_entry.Get(), wide_path, "the graph file " + path);
  if (!refusal.empty()) {
    throw RunFailure(refusal);
  }
  // Taken from the handle already examined, so the path belongs to the file whose rights and
  // attributes were noted.
  return FinalPath(old_file, path);
}

// Decided from the opened file itself: what it is, and whether the run reads it.
void LookAtTheOldFile(GraphTarget& target, const std::wstring& wide_path, const RunInputs& inputs) {
  // Links are followed here, and backup semantics let a folder open too, so that it is refused as
  // a folder and not with a bare system error.
  const OpenedFile opened = OpenFile(wide_path, FILE_READ_ATTRIBUTES | READ_CONTROL,
                                     kShareEverything, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  const OwnedHandle old_file(opened.handle);
  if (!old_file.Valid()) {
    if (opened.error == ERROR_FILE_NOT_FOUND || opened.error == ERROR_PATH_NOT_FOUND) {
      return;  // a new graph; a missing folder fails when the file is made
    }
    throw SystemFailure(opened.error, "cannot open the graph file", target.path);
  }
  RequireDiskFile(old_file.Get(), "the graph file", target.path);
  const BY_HANDLE_FILE_INFORMATION information = FileInformation(old_file.Get(), target.path);
  RefuseWhatCannotBeReplaced(old_file.Get(), information, target.path, inputs);
  target.rights = AccessRights::Of(old_file.Get(), target.path);
  target.attributes = KeptAttributes(information);
  target.replaced = WhereTheNameLeads(old_file.Get(), information, wide_path, target.path);
}

}  // namespace

AccessRights AccessRights::Of(HANDLE old_file, const Text& path) {
  PACL access_list = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD error = GetSecurityInfo(old_file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                      nullptr, &access_list, nullptr, &descriptor);
  if (error != ERROR_SUCCESS) {
    throw SystemFailure(error, "cannot read who may use the graph file", path);
  }
  AccessRights rights;
  // The access list points into this one allocation, so the descriptor must live as long as the
  // list is used.
  rights.descriptor_.reset(descriptor);
  rights.access_list_ = access_list;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  rights.protected_ = GetSecurityDescriptorControl(descriptor, &control, &revision) != 0 &&
                      (control & SE_DACL_PROTECTED) != 0;
  return rights;
}

void AccessRights::GiveTo(HANDLE new_file, const Text& path) const {
  // Tests the descriptor and not the list: a file without an access list has a null list, which
  // must still be passed on.
  if (descriptor_ == nullptr) {
    return;
  }
  // Inheritance is stated either way, so the new file does not depend on its own current setting.
  // The handle needs WRITE_DAC.
  const SECURITY_INFORMATION what =
      DACL_SECURITY_INFORMATION |
      (protected_ ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION);
  const DWORD error =
      SetSecurityInfo(new_file, SE_FILE_OBJECT, what, nullptr, nullptr, access_list_, nullptr);
  if (error != ERROR_SUCCESS) {
    throw SystemFailure(error, "cannot give the old access rights to", path);
  }
}

GraphTarget ResolveGraphTarget(const Text& dos_path, const RunInputs& inputs) {
  GraphTarget target;
  target.path = dos_path;
  const std::wstring wide_path = Widened(dos_path);
  // Stands for a new graph, where LookAtTheOldFile returns early.
  target.replaced = wide_path;
  RefuseDeviceName(wide_path, dos_path);
  // Held before the file is looked at, and moved out with the target: the folders are opened
  // without sharing deletion, so none can be renamed or swapped for a link meanwhile.
  target.folders = std::make_unique<HeldFolders>(dos_path);
  target.folders->RequireNoRefusal();
  LookAtTheOldFile(target, wide_path, inputs);
  return target;
}

// A colon counts as a separator, so "C:week.txt" gives "C:" and stays on its drive, while
// "D:\graphs\week.txt" gives "D:\graphs\".
std::wstring DirectoryPart(const std::wstring& path) {
  const std::size_t separator = path.find_last_of(L"\\/:");
  return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
}

}  // namespace korva
