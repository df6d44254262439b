#pragma once

// The board's lock on a Windows host (platform/board_lock.h): LockFileEx on the graph
// directory's lock file.

#include <functional>
#include <memory>

#include "platform/board_lock.h"
#include "platform/win32/run_inputs.h"
#include "text/text.h"

namespace korva {

// Host::LockBoard, the lock file remembered among `inputs`: the first byte of the file
// is locked, the file made with an access list for its owner, the system and the
// administrators alone.
std::unique_ptr<BoardLock> LockBoard(const Text& graph_directory, const Text& directory_named,
                                     MissingLockFile missing, const std::function<void()>& waiting,
                                     RunInputs& inputs);

}  // namespace korva
