#pragma once

// Reading the files a run takes its input from: the control file and the call log.

#include <memory>

#include "platform/win32/run_inputs.h"
#include "text/byte_stream.h"
#include "text/text.h"

namespace korva {

// Opens an existing file on a disk for reading, sharing everything, no further than
// the size it has now. A missing file, a directory or any file that cannot be read is
// a RunFailure. The file is remembered among `inputs`, so that no graph file may
// replace it.
std::unique_ptr<ByteSource> OpenForReading(const Text& dos_path, RunInputs& inputs);

}  // namespace korva
