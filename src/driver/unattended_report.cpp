/*
 * Turns what a check found about its user and folders into lines of advice, working on the text of
 * the paths alone without looking at the disk. One containment test serves both the board's folder
 * and the temporary ones. Where a note names the board's systemd unit, its instance part is the
 * escaped board path.
 */
#include "driver/unattended_report.h"

#include "driver/report_lines.h"

namespace korva {
namespace {

bool Inside(const Text& folder, const Text& board) {
  // A common prefix is not enough: /srv/board2 starts with /srv/board, and only a "/" right after
  // the prefix tells a folder inside. The root already ends in that "/". Both paths must be
  // spelled alike, as nothing is resolved here.
  return folder == board || (folder.compare(0, board.size(), board) == 0 &&
                             (board == "/" || folder[board.size()] == '/'));
}

bool InATemporaryFolder(const Text& folder) {
  return Inside(folder, "/tmp") || Inside(folder, "/var/tmp");
}

Text UnitOf(const Text& board) {
  return "korva@" + EscapedForSystemd(board) + ".service";
}

}  // namespace

std::vector<Text> CheckedAsLines(const Text& user, const Text& folder_not_passed) {
  std::vector<Text> lines = {"Checked as " + user +
                             ": a run as another user may find the "
                             "board otherwise."};
  if (folder_not_passed.empty()) {
    return lines;
  }
  // The chmod advice needs the path alone, so the text from the first ", " on is cut off; without
  // one the whole text stays.
  const Text folder = folder_not_passed.substr(0, folder_not_passed.find(", "));
  AddNotes(lines, {"the folder " + folder_not_passed + ", does not let " + user +
                   " pass: a systemd unit (WorkingDirectory=) or a cron line (cd) that starts "
                   "a run here as that user fails before korva starts; let it pass (chmod o+x " +
                   folder + "), or keep the board where that user may reach it"});
  return lines;
}

std::vector<Text> FoldersOutsideTheBoardNotes(const Text& board, const Text& graph_folder,
                                              const Text& log_folder) {
  std::vector<Text> notes;
  if (board.empty()) {
    return notes;
  }
  if (!graph_folder.empty() && !Inside(graph_folder, board)) {
    notes.push_back("the graph directory " + Quoted(graph_folder) +
                    " lies outside the board's folder: the package's unit may write only the "
                    "board's folder, so a run of " +
                    UnitOf(board) +
                    " fails there as on a read-only file system; let it write there too: "
                    "systemctl edit " +
                    UnitOf(board) + ", and add [Service] ReadWritePaths=" + graph_folder);
  }
  // A log that is merely outside the board gets no note, as it is only read; one inside a board
  // that itself lies under /tmp gets none either.
  if (!log_folder.empty() && !Inside(log_folder, board) && InATemporaryFolder(log_folder)) {
    notes.push_back("the log folder " + Quoted(log_folder) +
                    " lies in a temporary folder: the package's unit has a /tmp and /var/tmp "
                    "of its own (PrivateTmp=), where this log is not; keep the log elsewhere");
  }
  return notes;
}

Text EscapedForSystemd(const Text& path) {
  const std::size_t begin = path.find_first_not_of('/');
  if (begin == Text::npos) {
    return "-";
  }
  const std::size_t end = path.find_last_not_of('/') + 1;
  static const char kHexDigits[] = "0123456789abcdef";
  Text escaped;
  for (std::size_t at = begin; at < end; ++at) {
    // Unsigned, so that a byte from 0x80 up gives a shift of 8 to 15 below and not a negative
    // index.
    const auto byte = static_cast<unsigned char>(path[at]);
    // A "-" is not plain because it stands for "/": /srv/my-board becomes srv-my\x2dboard. A "."
    // is escaped only as the first byte kept, so /.bbs becomes \x2ebbs.
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                       (byte >= '0' && byte <= '9') || byte == ':' || byte == '_' ||
                       (byte == '.' && at != begin);
    if (byte == '/') {
      escaped += '-';
    } else if (plain) {
      escaped += static_cast<char>(byte);
    } else {
      escaped += Text("\\x") + kHexDigits[byte >> 4] + kHexDigits[byte & 15];
    }
  }
  return escaped;
}

}  // namespace korva
