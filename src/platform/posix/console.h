#pragma once

// What the interpreter room asks of the POSIX console room. Nothing here is Linux-only.

namespace korva {

// Whether what korva shows must become UTF-8: only on a terminal whose locale speaks
// UTF-8. Redirected output, like the graph files, keeps its code-page-437 bytes.
bool ConsoleIsUtf8Terminal();

}  // namespace korva
