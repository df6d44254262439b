#pragma once

// What Ctrl+C, Ctrl+Break and a closed console window still do as they end korva:
// they end it from a thread of their own, without unwinding, so the temporary graph
// files not yet in place are removed, and the console gets its own code page back,
// here.

#include <functional>
#include <string>

#include "platform/win32/files.h"

namespace korva {

// Makes the file at `path` as `create` does and, once it exists, notes it for removal
// by an interruption; an interruption meanwhile waits for the note, so that it never
// removes a file of that name that korva did not make.
OpenedFile CreateRemovedByInterruption(const std::wstring& path,
                                       const std::function<OpenedFile()>& create);

// Removes the file noted at `path` if `remove`, and forgets it.
void ForgetRemovedByInterruption(const std::wstring& path, bool remove);

// The console's output code page that an interruption gives back, 0 for none.
void RestoreCodePageOnInterruption(UINT code_page);

}  // namespace korva
