// What a file is, from a look at its first records of the host's own: used to say why no
// module accepts a file. It judges nothing a module reads; it only names the kind of file.
#ifndef WPG_HOSTS_WPG_FILE_KIND_H
#define WPG_HOSTS_WPG_FILE_KIND_H

#include <string>

enum FileKindName {
    KIND_UNREADABLE,      // cannot be opened or read
    KIND_OLE_DOCUMENT,    // an OLE compound document (Office and other OLE2 files)
    KIND_NOT_WPG,         // no WPG signature
    KIND_OTHER_VERSION,   // a WPG header of a version neither module reads
    KIND_VECTOR_DRAWING,  // every record read, no bitmap among them
    KIND_DEEP_BITMAP,     // a WPG 2 bitmap deeper than 8 bits per pixel
    KIND_BITMAP,          // a bitmap the modules should take, or records cut short
};

struct FileKind {
    FileKindName name = KIND_UNREADABLE;
    int version = 0;         // the header's major version, when it has one
    int bits_per_pixel = 0;  // KIND_DEEP_BITMAP: the bitmap's depth, 0 when its code is unknown
};

FileKind LookAtFile(const std::string& path);

// Why no module takes a file of this kind, in words; empty for KIND_BITMAP and KIND_UNREADABLE,
// where the module's own result says more.
std::string DescribeFileKind(const FileKind& kind);

#endif
