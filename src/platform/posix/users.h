#pragma once

// Users as reasons name them. Nothing here is Linux-only.

#include <sys/types.h>

#include "text/text.h"

namespace korva {

// "bbs (uid 997)", or "uid 997" where the system has no name for the user.
Text UserNamed(uid_t uid);

// The user korva runs as, named so.
Text KorvasUser();

// The user as a command takes it: "bbs", or "997" where the system has no name.
Text UserForCommand(uid_t uid);

}  // namespace korva
