// Reading a run's input on a Windows host: a file on a disk, opened sharing everything,
// no further than the size it had when opened.

#include "platform/file_reading.h"

#include "platform/run_inputs_win32.h"
#include "platform/win32_files.h"

namespace korva {
namespace {

class FileReader final : public ByteSource {
 public:
  explicit FileReader(const Text& dos_path) : path_(dos_path), file_(INVALID_HANDLE_VALUE) {
    OpenRunInput(dos_path, file_);
    // What the board appends while this pass reads is left for the next run.
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file_.Get(), &size) == 0) {
      const DWORD error = GetLastError();
      throw SystemFailure(error, "cannot look at", path_);
    }
    left_ = static_cast<ULONGLONG>(size.QuadPart);
  }

  std::size_t Read(char* buffer, std::size_t size) override {
    ULONGLONG wanted = size > MAXDWORD ? MAXDWORD : size;
    wanted = wanted > left_ ? left_ : wanted;
    if (wanted == 0) {
      return 0;
    }
    DWORD got = 0;
    if (ReadFile(file_.Get(), buffer, static_cast<DWORD>(wanted), &got, nullptr) == 0) {
      const DWORD error = GetLastError();
      throw SystemFailure(error, "cannot read", path_);
    }
    left_ -= got;
    return got;
  }

 private:
  Text path_;
  OwnedHandle file_;
  ULONGLONG left_ = 0;
};

}  // namespace

std::unique_ptr<ByteSource> OpenForReading(const Text& dos_path) {
  return std::make_unique<FileReader>(dos_path);
}

}  // namespace korva
