// Reading a run's input on a Windows host: a file on a disk, opened sharing everything,
// no further than the size it had when opened, and which file that was (the volume's
// serial number and the file index).

#include "platform/win32/file_reading.h"

namespace korva {
namespace {

class FileReader final : public ByteSource {
 public:
  FileReader(const Text& dos_path, RunInputs& inputs)
      : path_(dos_path), file_(INVALID_HANDLE_VALUE) {
    inputs.Open(dos_path, file_);
    // What the board appends while this pass reads is left for the next run.
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file_.Get(), &size) == 0) {
      const DWORD error = GetLastError();
      throw SystemFailure(error, "cannot look at", path_);
    }
    left_ = static_cast<ULONGLONG>(size.QuadPart);
    const FileIdentity identity = IdentityOf(FileInformation(file_.Get(), path_));
    FILE_BASIC_INFO times{};
    if (GetFileInformationByHandleEx(file_.Get(), FileBasicInfo, &times, sizeof times) == 0) {
      const DWORD error = GetLastError();
      throw SystemFailure(error, "cannot look at", path_);
    }
    opened_ = FileAtOpen{identity.volume,
                         static_cast<std::uint64_t>(identity.index_high) << 32 | identity.index_low,
                         left_, times.LastWriteTime.QuadPart, times.ChangeTime.QuadPart};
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

  std::optional<FileAtOpen> FileOpened() const override { return opened_; }
  std::uint64_t BytesPassed() const override { return opened_.size - left_; }
  Text PathShown() const override { return path_; }

 private:
  Text path_;
  OwnedHandle file_;
  ULONGLONG left_ = 0;
  FileAtOpen opened_;
};

}  // namespace

std::unique_ptr<ByteSource> OpenForReading(const Text& dos_path, RunInputs& inputs) {
  return std::make_unique<FileReader>(dos_path, inputs);
}

}  // namespace korva
