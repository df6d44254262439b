#pragma once

// What `korva --check` tells an operator about running the board unattended, from a
// systemd unit or a cron line: which user it checked as, a folder on the way to the
// board that user may not pass, and folders the package's unit may not reach.

#include <vector>

#include "text/text.h"

namespace korva {

// The line naming the user the check runs as, and a note where `folder_not_passed`
// (a folder on the way to the board, with its owner and mode) keeps that user out.
std::vector<Text> CheckedAsLines(const Text& user, const Text& folder_not_passed);

// Notes on the graph directory and the log folder, each in full after its links, where
// it lies outside the board's folder `board`: the package's unit may write only the
// board's folder, and has a /tmp and /var/tmp of its own. A folder that could not be
// resolved (empty) is none of these notes' business: the run says what is wrong with it.
std::vector<Text> FoldersOutsideTheBoardNotes(const Text& board, const Text& graph_folder,
                                              const Text& log_folder);

// The name systemd gives a path as a unit's instance ("srv-bbs-board" for
// /srv/bbs/board), as `systemd-escape --path` makes it.
Text EscapedForSystemd(const Text& path);

}  // namespace korva
