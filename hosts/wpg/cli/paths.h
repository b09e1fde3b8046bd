// File names taken apart and put together with '/' as the only separator, and the one
// question asked of the file system about a name: is it a folder.
#ifndef WPG_HOSTS_WPG_PATHS_H
#define WPG_HOSTS_WPG_PATHS_H

#include <string>

std::string BaseName(const std::string& path);  // "b.wpg" of "a/b.wpg"
std::string DirName(const std::string& path);   // "a" of "a/b.wpg", "." without a folder
// "a/b.png" of "a/b.wpg"; a name without an extension gets one.
std::string ReplaceExtension(const std::string& path, const std::string& extension);
std::string LowerExtension(const std::string& path);  // ".png", or "" when none
bool IsDirectory(const std::string& path);

#endif
