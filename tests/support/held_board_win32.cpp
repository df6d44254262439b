#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "support/held_board.h"

namespace korva::testing {

HeldBoard::HeldBoard(const std::string& lock_file) : file_(-1) {
  const HANDLE handle = CreateFileW(std::filesystem::path(lock_file).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    ADD_FAILURE() << "cannot open " << lock_file;
    return;
  }
  file_ = reinterpret_cast<std::intptr_t>(handle);
  OVERLAPPED where{};
  EXPECT_NE(LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &where), 0)
      << "cannot lock " << lock_file;
}

void HeldBoard::Release() {
  if (file_ != -1) {
    // Closing the handle gives the lock up.
    CloseHandle(reinterpret_cast<HANDLE>(file_));
    file_ = -1;
  }
}

}  // namespace korva::testing
