// A graph file's extended attributes, read from the old file and given to the new one
// (see extended_attributes.h). Linux-only: the listxattr family, and
// /proc/self/fd for an old file korva may not open for reading.

#include "platform/posix/extended_attributes.h"

#include <fcntl.h>
#include <sys/xattr.h>

#include <cerrno>
#include <functional>

#include "platform/posix/descriptor.h"

namespace korva {
namespace {

constexpr char kAccessList[] = "system.posix_acl_access";

// What the old file's own privileges grant is no part of a graph, any more than its
// set-user-ID bit is.
bool IsKept(const Text& name) {
  return name != "security.capability";
}

// Labels (security.*) and trusted attributes are the system's; a process that may not
// set them leaves the new file with the ones the system gives it.
bool IsTheSystems(const Text& name) {
  return name.compare(0, 9, "security.") == 0 || name.compare(0, 8, "trusted.") == 0;
}

// Asks `call` into a buffer of the size it asked for, again while the answer grows.
// Gives false, with errno set, when the call fails.
bool ReadGrowing(const std::function<ssize_t(char*, std::size_t)>& call, Text& into) {
  for (;;) {
    const ssize_t wanted = call(nullptr, 0);
    if (wanted < 0) {
      return false;
    }
    into.assign(static_cast<std::size_t>(wanted), '\0');
    const ssize_t got = wanted == 0 ? 0 : call(&into[0], into.size());
    if (got >= 0) {
      into.resize(static_cast<std::size_t>(got));
      return true;
    }
    if (errno != ERANGE) {
      return false;
    }
  }
}

// How the attributes are read: through a descriptor of the old file open for reading,
// or, where korva may not read it, through its O_PATH descriptor's /proc entry.
struct AttributeReader {
  std::function<ssize_t(char*, std::size_t)> list;
  std::function<ssize_t(const char*, char*, std::size_t)> get;
};

std::vector<ExtendedAttribute> ReadAll(const AttributeReader& reader, const Text& host_path) {
  const auto failure = [&host_path](int error) {
    return SystemFailure(error, "cannot read the extended attributes of the graph file", host_path);
  };
  Text names;
  if (!ReadGrowing(reader.list, names)) {
    if (errno == ENOTSUP) {
      return {};  // a file system without them
    }
    throw failure(errno);
  }
  std::vector<ExtendedAttribute> attributes;
  for (std::size_t begin = 0; begin < names.size();) {
    const Text name = names.c_str() + begin;
    begin += name.size() + 1;
    Text value;
    const auto get = [&reader, &name](char* buffer, std::size_t size) {
      return reader.get(name.c_str(), buffer, size);
    };
    if (!IsKept(name)) {
      continue;
    }
    if (!ReadGrowing(get, value)) {
      if (errno == ENODATA) {
        continue;  // removed meanwhile
      }
      throw failure(errno);
    }
    attributes.push_back(ExtendedAttribute{name, value});
  }
  return attributes;
}

}  // namespace

std::vector<ExtendedAttribute> ExtendedAttributesOf(const WalkedPath& walked, int opened,
                                                    const struct stat& info) {
  const Descriptor readable(openat(walked.directory.Get(), walked.name.c_str(),
                                   O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (readable.Valid()) {
    struct stat now;
    if (fstat(readable.Get(), &now) != 0 || !SameFile(now, info)) {
      throw RunFailure("the graph file " + walked.host_path + " changed while korva looked at it");
    }
    const int file = readable.Get();
    return ReadAll(AttributeReader{[file](char* buffer, std::size_t size) {
                                     return flistxattr(file, buffer, size);
                                   },
                                   [file](const char* name, char* buffer, std::size_t size) {
                                     return fgetxattr(file, name, buffer, size);
                                   }},
                   walked.host_path);
  }
  if (errno != EACCES) {
    const int error = errno;
    throw SystemFailure(error, "cannot read the extended attributes of the graph file",
                        walked.host_path);
  }
  const Text path = "/proc/self/fd/" + NumberText(static_cast<unsigned>(opened));
  return ReadAll(AttributeReader{[&path](char* buffer, std::size_t size) {
                                   return listxattr(path.c_str(), buffer, size);
                                 },
                                 [&path](const char* name, char* buffer, std::size_t size) {
                                   return getxattr(path.c_str(), name, buffer, size);
                                 }},
                 walked.host_path);
}

void GiveExtendedAttributes(int file, const std::vector<ExtendedAttribute>& attributes,
                            const Text& host_path) {
  bool access_list = false;
  for (const ExtendedAttribute& attribute : attributes) {
    access_list = access_list || attribute.name == kAccessList;
    if (fsetxattr(file, attribute.name.c_str(), attribute.value.data(), attribute.value.size(),
                  0) == 0) {
      continue;
    }
    const int error = errno;
    if (IsTheSystems(attribute.name) && (error == EPERM || error == EACCES || error == ENOTSUP)) {
      continue;
    }
    const Text what =
        attribute.name == kAccessList ? "access list" : "extended attribute " + attribute.name;
    throw SystemFailure(error, "cannot give the old " + what + " to the graph file", host_path);
  }
  // A default access list of the folder would otherwise widen or narrow who may read
  // a graph that had none.
  // ENODATA: the folder gave none; ENOTSUP: the file system keeps no access lists.
  if (!access_list && fremovexattr(file, kAccessList) != 0 && errno != ENODATA &&
      errno != ENOTSUP) {
    const int error = errno;
    throw SystemFailure(error, "cannot take the folder's access list from the graph file",
                        host_path);
  }
}

}  // namespace korva
