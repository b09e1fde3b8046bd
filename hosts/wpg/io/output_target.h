// What an output name stands for on disk. Symbolic links are followed to the name they end
// at, so the file a link names is the one replaced and the link itself stays. A name that
// holds something other than a regular file (a FIFO, a device, a socket) is written in place.
#ifndef WPG_HOSTS_WPG_OUTPUT_TARGET_H
#define WPG_HOSTS_WPG_OUTPUT_TARGET_H

#include <sys/stat.h>

#include <string>

enum TargetKind { TARGET_MISSING, TARGET_REGULAR, TARGET_IN_PLACE };

struct OutputTarget {
    std::string path;     // the name at the end of every link
    TargetKind kind = TARGET_MISSING;
    struct stat status;   // of path, unless TARGET_MISSING
};

// false with *error when a link cannot be read or the links go round in a loop.
bool ResolveTarget(const std::string& name, OutputTarget* target, std::string* error);

// Opens an in-place target for writing (a socket is connected to); a descriptor, or -1 with
// *error set.
int OpenInPlace(const OutputTarget& target, std::string* error);

#endif
