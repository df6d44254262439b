// Users as reasons name them (see users.h). The names come from /etc/passwd itself,
// where the system's own users and a board's user live: the C library's look-up would
// load the system's name services into korva, which a statically linked program cannot
// do safely.

#include "platform/posix/users.h"

#include <unistd.h>

#include <fstream>
#include <string>

namespace korva {
namespace {

// The name on a line of /etc/passwd ("bbs:x:997:997:..."), when its user is `uid`.
Text NameOnLine(const std::string& line, uid_t uid) {
  const std::size_t name_end = line.find(':');
  const std::size_t password_end =
      name_end == std::string::npos ? name_end : line.find(':', name_end + 1);
  if (name_end == 0 || password_end == std::string::npos) {
    return Text();
  }
  const std::size_t uid_end = line.find(':', password_end + 1);
  const std::string field = line.substr(password_end + 1, uid_end - password_end - 1);
  return !field.empty() && field.find_first_not_of("0123456789") == std::string::npos &&
                 field == NumberText(uid)
             ? line.substr(0, name_end)
             : Text();
}

// The user's name, or an empty text: no such user, or no list to read.
Text NameOf(uid_t uid) {
  std::ifstream users("/etc/passwd");
  for (std::string line; std::getline(users, line);) {
    const Text name = NameOnLine(line, uid);
    if (!name.empty()) {
      return name;
    }
  }
  return Text();
}

}  // namespace

Text UserNamed(uid_t uid) {
  const Text name = NameOf(uid);
  const Text number = "uid " + NumberText(uid);
  return name.empty() ? number : name + " (" + number + ")";
}

Text UserForCommand(uid_t uid) {
  const Text name = NameOf(uid);
  return name.empty() ? NumberText(uid) : name;
}

Text KorvasUser() {
  return UserNamed(geteuid());
}

}  // namespace korva
