/*
 * Starts korva as a child process on POSIX hosts and reports what it wrote and how it ended. Runs
 * that are waited for go through Launch: it prepares the program path and environment, forks, lets
 * the child set up descriptors, limits, signals and user before the exec, then collects the child
 * and reads its output files. Overlapping runs split this up: StartKorvaIn returns the process id,
 * HasEnded looks at it without collecting it, and EndOfRun collects it once. Launch's two output
 * files lie beside the run's folder, so runs in sibling folders use the same ones.
 */
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "support/fault_process.h"
#include "support/host.h"
#include "support/korva_process.h"

extern char** environ;

namespace korva::testing {
namespace {

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Inherited entries named in the changes are dropped first and the new values appended after, so
// no name appears both with its old and its new value. COMSPEC is dropped even when no change
// names it.
std::vector<std::string> ChildEnvironment(const std::vector<EnvironmentChange>& changes) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string variable = *entry;
    const std::string name = variable.substr(0, variable.find('='));
    bool replaced = name == "COMSPEC";
    for (const auto& change : changes) {
      replaced = replaced || change.first == name;
    }
    if (!replaced) {
      environment.push_back(variable);
    }
  }
  for (const auto& change : changes) {
    if (change.second != kUnset) {
      environment.push_back(change.first + "=" + change.second);
    }
  }
  return environment;
}

// The strings as execve takes them, ended by a null pointer.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  // The pointers lead into the caller's strings, hence the reference: the vector must outlive the
  // exec and stay unchanged until then.
  for (std::string& string : strings) {
    pointers.push_back(string.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

// The korva a run with these changes starts: one linked dynamically where a library is
// preloaded into it, which a static korva would never load.
const char* ProgramPath(const std::vector<EnvironmentChange>& changes) {
  for (const auto& change : changes) {
    // Only the name is looked at, so a change that removes LD_PRELOAD selects this program too.
    if (change.first == "LD_PRELOAD") {
      return KORVA_PRELOADABLE_BINARY;
    }
  }
  return KORVA_BINARY;
}

// The korva a run as another user starts, opened by the test's own user: the other
// user may have no way through the folders above the build (a checkout in root's home),
// and needs none to run a program it is handed open. A script (korva under an
// emulator) reaches its interpreter by its path, so it is started by its path; -1
// stands for that.
int ProgramFor(const ParentState& parent, const char* path) {
  if (parent.user == ParentState::kSameUser || kUnderUserModeEmulator) {
    return -1;
  }
  // Close-on-exec keeps this descriptor from showing up as an extra open one in korva.
  return open(path, O_RDONLY | O_CLOEXEC);
}

// Caps every file written at `limit` bytes. The hard limit stays, so that a test's
// stand-in for another user, started from korva, may lift it for its own writes.
bool LimitFileSize(unsigned long limit) {
  rlimit file_size{};
  if (getrlimit(RLIMIT_FSIZE, &file_size) != 0) {
    return false;
  }
  file_size.rlim_cur = limit;
  return setrlimit(RLIMIT_FSIZE, &file_size) == 0;
}

Outcome Launch(const std::string& folder, const std::vector<std::string>& arguments,
               const std::vector<EnvironmentChange>& changes, StandardOutput output,
               unsigned long file_size_limit, const ParentState& parent) {
  // Kept outside the run's folder, so that capturing adds no files to what korva finds there.
  const std::string out_path = folder + "/../korva-stdout";
  const std::string err_path = folder + "/../korva-stderr";
  std::vector<std::string> environment = ChildEnvironment(changes);
  const std::vector<char*> envp = Pointers(environment);

  // A pipe with no reader from the start: nobody ever holds its reading end.
  int pipe_ends[2] = {-1, -1};
  if (output == StandardOutput::kClosedPipe && pipe(pipe_ends) == 0) {
    close(pipe_ends[0]);
  }
  // Only a captured run creates this file again. Without the removal, the other output modes would
  // give back the text of an earlier run.
  std::remove(out_path.c_str());

  const char* path = ProgramPath(changes);
  const int program = ProgramFor(parent, path);
  const pid_t child = fork();
  if (child == 0) {
    const int in = open("/dev/null", O_RDONLY);
    int out = -1;
    if (output == StandardOutput::kCaptured) {
      out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    } else if (output == StandardOutput::kFullDevice) {
      out = open("/dev/full", O_WRONLY);
    } else if (output == StandardOutput::kClosedPipe) {
      out = pipe_ends[1];
    }
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // With kClosed there is no descriptor to open, so -1 is expected there; in the other modes it
    // means the opening failed.
    const bool out_ready = out >= 0 || output == StandardOutput::kClosed;
    if (in < 0 || !out_ready || err < 0 || chdir(folder.c_str()) != 0) {
      _exit(127);
    }
    dup2(in, 0);
    if (output == StandardOutput::kClosed) {
      close(1);
    } else {
      dup2(out, 1);
    }
    dup2(err, 2);
    // The limit covers each file the process writes, the captured output and error files included.
    if (file_size_limit > 0 && !LimitFileSize(file_size_limit)) {
      _exit(127);
    }
    // Signals that dump core would leave a core file in the board.
    const rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    // An ignored signal stays ignored across exec, whereas a handler would be reset to the
    // default.
    for (const int signal_number : parent.ignored_signals) {
      signal(signal_number, SIG_IGN);
    }
    sigset_t blocked;
    sigemptyset(&blocked);
    for (const int signal_number : parent.blocked_signals) {
      sigaddset(&blocked, signal_number);
    }
    // The mask is replaced as a whole, so with an empty list korva starts with nothing blocked,
    // whatever the test process blocks. The mask survives exec.
    sigprocmask(SIG_SETMASK, &blocked, nullptr);
    if (parent.descriptor_7_open && dup2(in, 7) != 7) {
      _exit(127);
    }
    if (parent.descriptor_limit > 0) {
      // Lowering the limit closes nothing already open, so inherited descriptors are closed first.
      // The standard three stay, and so does the program's, which fexecve still needs.
      for (int descriptor = 3; descriptor < 1024; ++descriptor) {
        if (descriptor != program) {
          close(descriptor);  // most of them are not open: a failure says nothing
        }
      }
      const rlimit descriptors = {static_cast<rlim_t>(parent.descriptor_limit),
                                  static_cast<rlim_t>(parent.descriptor_limit)};
      if (setrlimit(RLIMIT_NOFILE, &descriptors) != 0) {
        _exit(127);
      }
    }
    // The groups go first and the user last: once the process has given up root it may no longer
    // change its groups. The output files and the folder were opened and entered before this, with
    // the test's own rights.
    if (parent.user != ParentState::kSameUser &&
        (setgroups(0, nullptr) != 0 || setresgid(parent.user, parent.user, parent.user) != 0 ||
         setresuid(parent.user, parent.user, parent.user) != 0)) {
      _exit(127);
    }
    // A pending alarm survives exec, so a hanging korva is ended by SIGALRM after two minutes
    // instead of blocking the wait below.
    alarm(120);
    std::vector<char*> argv = {const_cast<char*>(path)};
    for (const std::string& argument : arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    if (program >= 0) {
      fexecve(program, argv.data(), envp.data());
    } else {
      execve(path, argv.data(), envp.data());
    }
    // Reached only when the exec failed. _exit skips the exit handlers and stdio buffers copied
    // from the test process, which would otherwise run or be flushed twice.
    _exit(127);
  }
  if (program >= 0) {
    close(program);
  }
  if (pipe_ends[1] >= 0) {
    close(pipe_ends[1]);
  }
  int status = 0;
  waitpid(child, &status, 0);
  Outcome outcome;
  outcome.standard_output = Slurp(out_path);
  outcome.standard_error = Slurp(err_path);
  // A run ended by a signal is given as a shell would show it: SIGKILL, number 9, becomes 137.
  outcome.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return outcome;
}

}  // namespace

Outcome RunKorvaIn(const std::string& folder, const std::vector<EnvironmentChange>& changes) {
  return Launch(folder, {}, changes, StandardOutput::kCaptured, 0, {});
}

Outcome RunKorvaWithArguments(const std::string& folder, const std::vector<std::string>& arguments,
                              const std::vector<EnvironmentChange>& changes) {
  return Launch(folder, arguments, changes, StandardOutput::kCaptured, 0, {});
}

Outcome RunKorvaWithFaults(const std::string& folder, const std::vector<EnvironmentChange>& changes,
                           StandardOutput output, unsigned long file_size_limit,
                           const ParentState& parent, const std::vector<std::string>& arguments) {
  return Launch(folder, arguments, changes, output, file_size_limit, parent);
}

// A user 997 called bbs gives "bbs (uid 997)"; an id without an entry gives just "uid 997".
std::string UserNamed(int uid) {
  const passwd* entry = getpwuid(static_cast<uid_t>(uid));
  const std::string number = "uid " + std::to_string(uid);
  return entry != nullptr ? std::string(entry->pw_name) + " (" + number + ")" : number;
}

std::string OtherUserNamed() {
  return UserNamed(kOtherUser);
}

bool KorvaRunsAsOtherUser() {
  if (geteuid() != 0) {
    return false;
  }
  // Outside the emulator Launch hands over the program already open, so being root is enough.
  // Under it korva is started by path, which the other user must be able to reach.
  if (!kUnderUserModeEmulator) {
    return true;
  }
  // The change of user cannot be undone, so a child makes it and answers through its exit status.
  // access() checks the real user id, which setresuid has changed as well.
  const pid_t child = fork();
  if (child == 0) {
    const bool became_other = setgroups(0, nullptr) == 0 &&
                              setresgid(kOtherUser, kOtherUser, kOtherUser) == 0 &&
                              setresuid(kOtherUser, kOtherUser, kOtherUser) == 0;
    _exit(became_other && access(KORVA_BINARY, X_OK) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Outcome RunKorvaAsOtherUser(const std::string& folder, const std::vector<std::string>& arguments,
                            const std::vector<EnvironmentChange>& changes) {
  ParentState parent;
  parent.user = kOtherUser;
  return Launch(folder, arguments, changes, StandardOutput::kCaptured, 0, parent);
}

// Standard error is left as the test process has it. The caller must pass the result to EndOfRun,
// or the ended process stays uncollected.
StartedRun StartKorvaIn(const std::string& folder, const std::string& output_path,
                        const std::vector<EnvironmentChange>& changes,
                        const std::vector<std::string>& arguments) {
  std::vector<std::string> environment = ChildEnvironment(changes);
  const std::vector<char*> envp = Pointers(environment);
  const pid_t child = fork();
  if (child == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || chdir(folder.c_str()) != 0) {
      _exit(127);
    }
    dup2(in, 0);
    dup2(out, 1);
    alarm(120);
    const char* path = ProgramPath(changes);
    std::vector<char*> argv = {const_cast<char*>(path)};
    for (const std::string& argument : arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    execve(path, argv.data(), envp.data());
    _exit(127);
  }
  return child;
}

bool HasEnded(StartedRun run) {
  // WNOWAIT leaves the ended process to be collected by EndOfRun.
  siginfo_t info{};
  // With WNOHANG, waitid also succeeds while the run goes on, and then si_pid stays zero; that
  // field tells the two cases apart.
  return waitid(P_PID, static_cast<id_t>(run), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid != 0;
}

int EndOfRun(StartedRun run) {
  const auto process = static_cast<pid_t>(run);
  int status = 0;
  // The check for a negative value comes first because waitpid(-1) would collect whichever child
  // ended. A second call for the same run finds nothing to collect and gives -1.
  if (run < 0 || waitpid(process, &status, 0) != process) {
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool RunsUnderWine() {
  return false;
}

std::string StandardUtilityPath() {
  char path[256];
  const std::size_t size = confstr(_CS_PATH, path, sizeof path);
  // confstr counts the closing null: a path of 13 characters gives 14, so one is taken off. A size
  // above 256 means the text was cut, and the result is empty.
  return size > 0 && size <= sizeof path ? std::string(path, size - 1) : std::string();
}

void MakeNamedPipe(const std::string& path) {
  // An existing file at this path is a failure too, and ends the whole test program.
  if (mkfifo(path.c_str(), 0644) != 0) {
    std::perror(path.c_str());
    std::abort();
  }
}

}  // namespace korva::testing
