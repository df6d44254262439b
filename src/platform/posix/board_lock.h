#pragma once

// The board's lock on a POSIX host (platform/board_lock.h): flock on the graph
// directory's lock file.

#include <functional>
#include <memory>

#include "platform/board_lock.h"
#include "platform/posix/run_inputs.h"
#include "text/text.h"

namespace korva {

// Host::LockBoard, the lock file remembered among `inputs`. The flock is taken on a
// file opened for reading, which korva makes readable by its owner alone (and by the
// folder's group where that may write the folder; made by root, it belongs to the
// folder's owner).
std::unique_ptr<BoardLock> LockBoard(const Text& graph_directory, const Text& directory_named,
                                     MissingLockFile missing, const std::function<void()>& waiting,
                                     RunInputs& inputs);

}  // namespace korva
