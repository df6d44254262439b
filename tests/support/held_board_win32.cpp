/*
 * Holds the locks through a file handle that each object keeps open; the value -1, which is also
 * INVALID_HANDLE_VALUE, marks an object with no file, for which closing is skipped.
 */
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
  // Kept before locking, so that the handle is closed later even when the lock fails.
  file_ = reinterpret_cast<std::intptr_t>(handle);
  // Zero offsets lock byte 0, which need not exist: Windows locks ranges past the end too, so a
  // new, empty file will do.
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

ReadersLock::ReadersLock(const std::string& control_file) : file_(-1) {
  const HANDLE handle = CreateFileW(std::filesystem::path(control_file).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    ADD_FAILURE() << "cannot open " << control_file;
    return;
  }
  file_ = reinterpret_cast<std::intptr_t>(handle);
  OVERLAPPED whole{};
  EXPECT_NE(LockFileEx(handle, 0, 0, MAXDWORD, 0, &whole), 0) << "cannot share-lock";
  OVERLAPPED far_past_the_end{};
  // Puts the byte at 0x40000000 * 2^32 = 2^62, clear of the shared range, which ends just below 4
  // GiB; an exclusive lock cannot overlap that one.
  far_past_the_end.OffsetHigh = 0x40000000;
  EXPECT_NE(LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &far_past_the_end), 0)
      << "cannot lock the byte far past the end";
}

ReadersLock::~ReadersLock() {
  if (file_ != -1) {
    CloseHandle(reinterpret_cast<HANDLE>(file_));
  }
}

}  // namespace korva::testing
