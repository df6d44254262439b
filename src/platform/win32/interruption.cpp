// The console-control handler on a Windows host (see interruption.h).
//
// This file holds the one state of korva that belongs to the whole process rather
// than to a run's host: Windows calls the handler with nothing but the event, from a
// thread of its own, so what it removes and restores must be where it can find it.

#include "platform/win32/interruption.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace korva {
namespace {

struct Interruption {
  std::mutex mutex;
  std::vector<std::wstring> unfinished_files;
  UINT code_page = 0;
  bool handler_installed = false;
};

Interruption& State() {
  static Interruption state;
  return state;
}

// The files are open with FILE_SHARE_DELETE, so they go as soon as korva's handles
// close on its way out. FALSE: the next handler, and finally Windows' own end of the
// process, still run. Nothing failing here could be told or mended any more.
BOOL WINAPI OnInterruption(DWORD) {
  Interruption& state = State();
  const std::lock_guard<std::mutex> hold(state.mutex);
  for (const std::wstring& path : state.unfinished_files) {
    (void)DeleteFileW(path.c_str());
  }
  state.unfinished_files.clear();
  if (state.code_page != 0) {
    (void)SetConsoleOutputCP(state.code_page);
  }
  return FALSE;
}

// Installed once, the first time there is something to do on an interruption; where
// it cannot be, an interruption ends korva as Windows ends any program.
void InstallHandler(Interruption& state) {
  if (!state.handler_installed) {
    state.handler_installed = SetConsoleCtrlHandler(OnInterruption, TRUE) != 0;
  }
}

}  // namespace

OpenedFile CreateRemovedByInterruption(const std::wstring& path,
                                       const std::function<OpenedFile()>& create) {
  Interruption& state = State();
  const std::lock_guard<std::mutex> hold(state.mutex);
  InstallHandler(state);
  const OpenedFile created = create();
  if (created.handle != INVALID_HANDLE_VALUE) {
    state.unfinished_files.push_back(path);
  }
  return created;
}

void ForgetRemovedByInterruption(const std::wstring& path, bool remove) {
  Interruption& state = State();
  const std::lock_guard<std::mutex> hold(state.mutex);
  if (remove) {
    // A file another program holds without sharing its deletion stays, for the next
    // run to remove as a leftover of its user's.
    (void)DeleteFileW(path.c_str());
  }
  auto& files = state.unfinished_files;
  files.erase(std::remove(files.begin(), files.end(), path), files.end());
}

void RestoreCodePageOnInterruption(UINT code_page) {
  Interruption& state = State();
  const std::lock_guard<std::mutex> hold(state.mutex);
  InstallHandler(state);
  state.code_page = code_page;
}

}  // namespace korva
