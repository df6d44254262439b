#pragma once

// The board held on a POSIX host: the folders the graph files go into, found once and
// held open, each locked with flock on its lock file.

#include <functional>
#include <memory>
#include <vector>

#include "platform/board_lock.h"
#include "platform/posix/path_walk.h"
#include "platform/posix/run_inputs.h"
#include "text/text.h"

namespace korva {

class FolderLock;  // platform/posix/folder_lock.h

// A graph file's place, found when the board was held: a DOS path and the folder (held
// open) and name it leads to, or why it could not be found.
struct HeldPlace {
  Text dos_path;
  WalkedPath place;
  Text refusal;
};

class BoardHold {
 public:
  // Finds where each of `graph_paths` leads, holds those folders, and locks the lock
  // file of each, in the order of their device and inode, each lock file remembered
  // among `inputs`. A graph path that cannot be followed, and a folder whose lock cannot
  // be taken, are held by nothing: RequireHeld says why, for each graph path. `directory_named` is
  // how the reasons name the graph directory; `waiting` is called once, when a lock is found held
  // by another run.
  BoardHold(const std::vector<Text>& graph_paths, const Text& directory_named,
            MissingLockFile missing, const std::function<void()>& waiting, RunInputs& inputs);
  ~BoardHold();
  BoardHold(const BoardHold&) = delete;
  BoardHold& operator=(const BoardHold&) = delete;

  // A RunFailure, with the reason the board could not be held for the graph file at
  // `dos_path`, unless it is held or needs no holding (a check that finds no lock file:
  // no run holds the board).
  void RequireHeld(const Text& dos_path) const;

  // The place held for `dos_path`, its folder a second descriptor; one with no folder
  // when that path is not held.
  WalkedPath PlaceOf(const Text& dos_path) const;

  // Before a graph file is put in place in the folder `place` is in: the lock file's
  // name there must still lead to the file locked, else the file it leads to now is
  // locked in turn (a run that holds it finishes first), or the run fails.
  void ConfirmHeld(const WalkedPath& place);

 private:
  const FolderLock* LockOf(const struct stat& folder) const;

  std::vector<HeldPlace> places_;
  std::vector<std::unique_ptr<FolderLock>> locks_;
};

}  // namespace korva
