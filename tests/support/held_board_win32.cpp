#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "support/held_board.h"

namespace korva::testing {
namespace {

// The one byte korva locks, far past any end a control file has: Windows' locks stop
// reads of the bytes they cover, so no reader of the control file meets it.
constexpr DWORD kLockOffsetHigh = 0x40000000;

}  // namespace

HeldBoard::HeldBoard(const std::string& control_file) : file_(-1) {
  const HANDLE handle = CreateFileW(std::filesystem::path(control_file).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    ADD_FAILURE() << "cannot open " << control_file;
    return;
  }
  file_ = reinterpret_cast<std::intptr_t>(handle);
  OVERLAPPED where{};
  where.OffsetHigh = kLockOffsetHigh;
  EXPECT_NE(LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &where), 0)
      << "cannot lock " << control_file;
}

void HeldBoard::Release() {
  if (file_ != -1) {
    // Closing the handle gives the lock up.
    CloseHandle(reinterpret_cast<HANDLE>(file_));
    file_ = -1;
  }
}

}  // namespace korva::testing
