#pragma once

// The board held on a Windows host: LockFileEx on the lock file of each folder the graph
// files go into.

#include <functional>
#include <memory>
#include <vector>

#include "platform/board_lock.h"
#include "platform/win32/run_inputs.h"
#include "text/text.h"

namespace korva {

class BoardHold {
 public:
  // Locks the first byte of the lock file of each folder `graph_paths` name, in the
  // order of their names, each lock file made with an access list for its owner, the
  // system and the administrators alone, and remembered among `inputs`. A folder whose
  // lock cannot be taken is held by nothing: RequireHeld says why. `waiting` is called
  // once, when a lock is found held by another run.
  BoardHold(const std::vector<Text>& graph_paths, const Text& directory_named,
            MissingLockFile missing, const std::function<void()>& waiting, RunInputs& inputs);
  ~BoardHold();
  BoardHold(const BoardHold&) = delete;
  BoardHold& operator=(const BoardHold&) = delete;

  // A RunFailure, with the reason the board could not be held for the graph file at
  // `dos_path`, unless it is held or needs no holding.
  void RequireHeld(const Text& dos_path) const;

 private:
  class FolderLock;
  std::vector<std::unique_ptr<FolderLock>> locks_;
};

}  // namespace korva
