/*
 * Takes the locks on a descriptor that each object keeps open, and gives them up by closing it.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include "support/held_board.h"

namespace korva::testing {

// O_CLOEXEC keeps a korva started meanwhile from inheriting the descriptor and, with it, the lock.
HeldBoard::HeldBoard(const std::string& lock_file)
    : file_(open(lock_file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600)) {
  EXPECT_GE(file_, 0) << "cannot open " << lock_file;
  EXPECT_EQ(flock(static_cast<int>(file_), LOCK_EX), 0) << "cannot lock " << lock_file;
}

void HeldBoard::Release() {
  if (file_ >= 0) {
    close(static_cast<int>(file_));
    file_ = -1;
  }
}

ReadersLock::ReadersLock(const std::string& control_file)
    : file_(open(control_file.c_str(), O_RDONLY | O_CLOEXEC)) {
  EXPECT_GE(file_, 0) << "cannot open " << control_file;
  struct flock read_lock {};
  // The zeroed start and length cover the whole file. The process loses this lock as soon as it
  // closes any descriptor of the file.
  read_lock.l_type = F_RDLCK;
  EXPECT_EQ(flock(static_cast<int>(file_), LOCK_EX), 0) << "cannot flock " << control_file;
  EXPECT_EQ(fcntl(static_cast<int>(file_), F_SETLK, &read_lock), 0)
      << "cannot lock for reading " << control_file;
}

ReadersLock::~ReadersLock() {
  if (file_ >= 0) {
    close(static_cast<int>(file_));
  }
}

}  // namespace korva::testing
