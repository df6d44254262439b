#pragma once

// The one door between korva's phases and the machine. The phases of a run ask a Host
// for everything outside the program: its files, the board's lock, the display, the
// date and the console. A run asks the machine's own host, `korva --check` a dry host
// that decides what the machine would refuse without writing or starting anything, and
// the tests one in memory. What a run holds (the files it read, the lock, the graphs it
// put in place) lives in its host, for that run alone.
//
// Every path handed to a host is a DOS path text: directory, backslash, file name. The
// host maps it onto its own paths the same way for every question.

#include <functional>
#include <memory>
#include <vector>

#include "platform/board_lock.h"
#include "platform/console.h"
#include "text/byte_stream.h"
#include "text/calendar_day.h"
#include "text/text.h"

namespace korva {

// What a DOS path names at the moment it is looked at; only for telling the operator
// what is wrong, never for deciding what a later open finds.
enum class PathKind { kMissing, kDirectory, kRegularFile, kOther };
struct PathProbe {
  PathKind kind = PathKind::kMissing;
  Text host_path;   // the path HostPath gives
  Text host_error;  // the host's text for why it could not be looked at, when missing
};

class Host {
 public:
  virtual ~Host() = default;

  // Standard output and standard error.
  virtual Console& Terminal() = 0;

  // The day whose calls are counted: today's local date for a run.
  virtual CalendarDay Today() = 0;
  // Why the time zone is not the one the environment names (TZ naming something that
  // is not a zone file, so UTC is used), or an empty text when it is.
  virtual Text TimeZoneNote() = 0;

  // The current directory as the host names it in full, the folder every relative DOS
  // path starts from; empty when the host cannot name it (it was removed meanwhile).
  virtual Text CurrentFolder() = 0;
  // The folder a DOS path names, in full and after its links, as the host resolves it,
  // for telling whether it lies inside the board's folder, to which the package's
  // systemd unit confines a run; empty where it cannot be resolved (the folder is
  // missing, or one on the way may not be passed), or the host runs no such unit.
  virtual Text FolderInFull(const Text& dos_path) = 0;
  // The user korva runs as, as reasons name it: "bbs (uid 997)".
  virtual Text UserShown() = 0;
  // The first folder on the way from the root to the current one that the user korva
  // runs as may not pass, with its owner and mode ("/home/sysop, sysop (uid 1000)'s of
  // mode 750"); empty where there is none, or the host cannot tell. A run started there
  // as that user (a unit's WorkingDirectory=, a cron line's cd) fails before korva
  // starts, whatever the current folder lets a process that is in it already do.
  virtual Text FolderNotPassed() = 0;
  // The host path the DOS path names, matched against existing files as the host
  // requires: the path that opening it would use.
  virtual Text HostPath(const Text& dos_path) = 0;
  virtual PathProbe ProbePath(const Text& dos_path) = 0;

  // Opens an existing file for reading (the control file, the call log), no further
  // than the size it has now. A missing file, a directory or any file that cannot be
  // read is a RunFailure. The file is one the run reads from then on, which no graph
  // file may replace.
  virtual std::unique_ptr<ByteSource> OpenInput(const Text& dos_path) = 0;

  // Holds the board for a run that writes the graph files at `graph_paths`, as
  // board_lock.h says: the folders they lead to (after links) are found once and held,
  // each folder's lock file locked, and every graph file is then written through the
  // folder held for it. Lets go of any board held before, first. The graph directory is
  // called `directory_named` in reasons, with the line of KORVA.CTL it comes from.
  // `waiting` is called once, when a lock is found held by another run. Nothing fails
  // here that RequireBoardHeld can tell later.
  virtual void LockBoard(const std::vector<Text>& graph_paths, const Text& directory_named,
                         const std::function<void()>& waiting) = 0;

  // A RunFailure, with the reason the board could not be held for the graph file at
  // `dos_path`, unless it is held, or needs no holding (a check that finds no lock
  // file: no run holds the board).
  virtual void RequireBoardHeld(const Text& dos_path) = 0;

  // A file that replaces the graph file `kind` at `dos_path` whole: the bytes go to a
  // new file beside it, which Close() puts in its place (keeping its permissions).
  // Without a successful Close() the old file stays exactly as it was. A path that
  // names no regular file (a device, a pipe, someone else's link) or a file the run
  // reads is a RunFailure before anything is written.
  virtual std::unique_ptr<ByteSink> OpenGraphFile(GraphKind kind, const Text& dos_path) = 0;

  // A RunFailure where the graph file at `dos_path` is a file the run reads or locks the
  // board with, as opening it to write would find, for a graph file written after
  // others that must be refused before any is.
  virtual void RefuseAnInputAt(const Text& dos_path) = 0;

  // Copies the plain graph this run put at `dos_path` to the console through the
  // command interpreter (COMSPEC, or the host's default) and waits for it. The
  // interpreter only ever sees the path as data. What the command does is not looked
  // at; an interpreter that cannot be started is a RunFailure.
  virtual void ShowPlainGraph(const Text& dos_path) = 0;
};

// The machine itself, and the decisions a check takes in place of writing and starting:
// each refuses exactly what the real work would, with the very same reason.
class MachineHost : public Host {
 public:
  // LockBoard, a missing lock file made or not as `missing` says: a check makes none,
  // as no run holds the board then.
  virtual void HoldBoard(const std::vector<Text>& graph_paths, const Text& directory_named,
                         MissingLockFile missing, const std::function<void()>& waiting) = 0;

  void LockBoard(const std::vector<Text>& graph_paths, const Text& directory_named,
                 const std::function<void()>& waiting) final {
    HoldBoard(graph_paths, directory_named, MissingLockFile::kMade, waiting);
  }

  // Makes every decision OpenGraphFile(dos_path) makes before it writes, changing
  // nothing: what the name is and where its links lead, whether it is a file the run
  // reads, what its folder would keep, and whether the user korva runs as may make the
  // new file there (tried with a file that leaves nothing behind). Gives the host path
  // of the file a run would replace (where a link leads).
  virtual Text CheckGraphFile(const Text& dos_path) = 0;

  // Refuses, with the reason ShowPlainGraph would give, an interpreter it could not
  // start (no such file, a folder, a file the user korva runs as may not execute) and,
  // on Windows, a path it cannot quote; starts nothing. Gives the interpreter's path,
  // as its reasons name it.
  virtual Text CheckInterpreter(const Text& dos_path) = 0;
};

// The host of the machine korva runs on, for one run, showing what it shows on
// `console`.
std::unique_ptr<MachineHost> OpenMachineHost(Console& console);

}  // namespace korva
