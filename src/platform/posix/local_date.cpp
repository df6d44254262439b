// Today's date on a POSIX host: the local time of the zone TZ names. Where the zone
// file is looked for (TZDIR, else /usr/share/zoneinfo; /etc/localtime without TZ) is
// the GNU C library's rule; another C library may look elsewhere in part. Nothing else
// here is particular to Linux.

#include "platform/posix/local_date.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/posix/descriptor.h"
#include "text/run_failure.h"

namespace korva {
namespace {

// The file the C library would load for TZ (a leading colon dropped; a name without
// a leading slash is looked for under TZDIR, else the system's zone folder; no TZ is
// the system's /etc/localtime). Only a regular file is safe to hand it: a named pipe
// would keep the run waiting before its first line.
Text TimeZoneFile(const char* tz) {
  if (tz == nullptr) {
    return "/etc/localtime";
  }
  Text name = tz[0] == ':' ? tz + 1 : tz;
  if (name.empty()) {
    return tz[0] == ':' ? Text("/etc/localtime") : Text();
  }
  if (name[0] == '/') {
    return name;
  }
  const char* folder = std::getenv("TZDIR");
  return Text(folder != nullptr && *folder != '\0' ? folder : "/usr/share/zoneinfo") + "/" + name;
}

// Why the zone TZ names cannot be used, after putting UTC in its place; empty when it
// can.
Text SettleTimeZone() {
  const char* tz = std::getenv("TZ");
  const Text file = TimeZoneFile(tz);
  struct stat info;
  if (file.empty() || stat(file.c_str(), &info) != 0 || S_ISREG(info.st_mode)) {
    return Text();  // a rule such as EST5EDT, or a zone file
  }
  if (setenv("TZ", "UTC0", 1) != 0) {
    const int error = errno;
    throw SystemFailure(error, "cannot set the time zone in place of", file);
  }
  return "the time zone file " + file + " is " + TypeOfFile(info.st_mode) +
         ", so the time zone is UTC";
}

}  // namespace

LocalClock::LocalClock() : zone_note_(SettleTimeZone()) {
  tzset();
}

CalendarDay LocalClock::Today() const {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) {
    throw RunFailure("no local date");
  }
  return CalendarDay{local.tm_mon + 1, local.tm_mday, local.tm_year + 1900};
}

}  // namespace korva
