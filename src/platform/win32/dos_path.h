#pragma once

// DOS paths on a Windows host: used as the host's own paths, which already ignore
// letter case.

#include "platform/host.h"
#include "text/text.h"

namespace korva {

// Host::HostPath, ProbePath and CurrentFolder, as a Windows host answers them.
Text HostPath(const Text& dos_path);
PathProbe ProbePath(const Text& dos_path);
Text CurrentFolder();

// Host::UserShown: the user korva runs as, by the name Windows gives it.
Text UserShown();

}  // namespace korva
