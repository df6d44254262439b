#pragma once

// The access list and other extended attributes of a graph file, read from the old
// file and given to the new one that replaces it, so that whoever could read the old
// graph (a door program's user named in the access list, say) can read the new one.
// Linux-only: the listxattr family. The BSDs have extattr_get_fd and acl_get_fd
// instead, macOS fgetxattr with an options argument.

#include <vector>

#include "platform/posix/path_walk.h"
#include "text/text.h"

namespace korva {

struct ExtendedAttribute {
  Text name;
  Text value;
};

// The attributes of the regular file `info` was taken of, the name `walked` reaches
// (held as an O_PATH descriptor in `opened`). The file's own privileges
// (security.capability) are left out, as its set-ID bits are. A failure names the file.
std::vector<ExtendedAttribute> ExtendedAttributesOf(const WalkedPath& walked, int opened,
                                                    const struct stat& info);

// Gives the file open at `file` (newly made, still unnamed to callers) those
// attributes, and takes away an access list it inherited from its folder where the old
// file had none. Labels and trusted attributes are given where the process may; a
// failure to give any other names `host_path`.
void GiveExtendedAttributes(int file, const std::vector<ExtendedAttribute>& attributes,
                            const Text& host_path);

}  // namespace korva
