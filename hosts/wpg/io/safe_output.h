// Outputs that never leave a half-written file. A regular file (or a name not there yet) is
// written under a temporary name in its own folder and renamed over it only when complete;
// the new file keeps the mode and owner of the one it replaces, and a hard link to the old
// file keeps the old content. A symbolic link is followed, and the file it names is the one
// replaced. A FIFO, device or socket is written in place, never replaced. The signal handlers
// remove every temporary still open.
#ifndef WPG_HOSTS_WPG_SAFE_OUTPUT_H
#define WPG_HOSTS_WPG_SAFE_OUTPUT_H

#include <string>

#include "hosts/wpg/io/output_target.h"

// Reads the file-creation mask that new outputs get; called once, before any job starts.
void RememberCreationMask();

// How the caller writes the output.
enum OutputAccess {
    WRITE_STREAM,   // through fd(), start to end: an in-place target is written directly
    WRITE_BY_NAME,  // through path(), with seeks: an in-place target gets a temporary file in
                    // $TMPDIR (or /tmp), copied into it by Commit
};

class SafeOutput {
public:
    SafeOutput() = default;
    ~SafeOutput();
    SafeOutput(const SafeOutput&) = delete;
    SafeOutput& operator=(const SafeOutput&) = delete;

    // Resolves name and opens what is written; false with *error set.
    bool Create(const std::string& name, OutputAccess access, std::string* error);
    const std::string& path() const { return temporary_; }  // WRITE_BY_NAME: the file to write
    int fd() const { return fd_; }                          // WRITE_STREAM: where to write
    // Closes the descriptor if still open (WRITE_BY_NAME: the caller writes by name).
    bool CloseDescriptor(std::string* error);
    // Puts the complete output in place; false with *error set (nothing is left behind).
    bool Commit(std::string* error);
    // Removes the temporary; an in-place target keeps what reached it.
    void Abandon();

private:
    bool CreateTemporary(const std::string& folder, std::string* error);
    bool CopyIntoPlace(std::string* error);
    OutputTarget target_;
    std::string temporary_;
    int fd_ = -1;
    int slot_ = -1;
};

#endif
