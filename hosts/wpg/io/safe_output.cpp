#include "hosts/wpg/io/safe_output.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <vector>

#include "hosts/wpg/io/buffered_writer.h"
#include "hosts/wpg/cli/paths.h"
#include "platform/host/result_words.h"
#include "hosts/wpg/io/signals.h"

namespace {

// Where a temporary goes when the target's own folder is no place for one (/dev, say).
std::string TemporaryFolder() {
    const char* folder = getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

// The process's file-creation mask, read once before any job starts: reading it means setting
// it, and a job creating a file meanwhile would get the wrong mode.
mode_t creation_mask = 022;

}  // namespace

void RememberCreationMask() {
    creation_mask = umask(0);
    umask(creation_mask);
}

SafeOutput::~SafeOutput() { Abandon(); }

bool SafeOutput::Create(const std::string& name, OutputAccess access, std::string* error) {
    if (!ResolveTarget(name, &target_, error)) return false;
    if (target_.kind == TARGET_IN_PLACE) {
        if (access == WRITE_BY_NAME) return CreateTemporary(TemporaryFolder(), error);
        fd_ = OpenInPlace(target_, error);
        return fd_ >= 0;
    }
    if (!CreateTemporary(DirName(target_.path), error)) return false;
    if (target_.kind == TARGET_REGULAR) {
        // The replacement is the same file to everyone who could use the old one: owner first,
        // then the permission bits. Set-id bits are not carried over to a picture.
        // Where we may not give it away the file becomes ours, as any rewrite would make it.
        int owner_kept = fchown(fd_, target_.status.st_uid, target_.status.st_gid);
        (void)owner_kept;
        fchmod(fd_, target_.status.st_mode & 0777);
    } else {
        // mkstemp makes the file private; give it the mode a new file would have had.
        fchmod(fd_, 0666 & ~creation_mask);
    }
    return true;
}

bool SafeOutput::CreateTemporary(const std::string& folder, std::string* error) {
    std::string pattern = folder + "/." + BaseName(target_.path) + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // Block the signals while the name is made and registered, so no temporary escapes.
    sigset_t previous;
    BlockStopSignals(&previous);
    fd_ = mkstemp(name.data());
    int saved = errno;
    if (fd_ >= 0) {
        temporary_ = name.data();
        slot_ = RegisterTemporary(temporary_);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (fd_ < 0) {
        *error = "cannot write to " + folder + ": " + strerror(saved);
        return false;
    }
    return true;
}

bool SafeOutput::CloseDescriptor(std::string* error) {
    if (fd_ < 0) return true;
    int result = close(fd_);
    fd_ = -1;
    if (result != 0) {
        *error = DescribeWriteError(errno);
        return false;
    }
    return true;
}

bool SafeOutput::CopyIntoPlace(std::string* error) {
    int from = open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0) {
        *error = DescribeWriteError(errno);
        return false;
    }
    int to = OpenInPlace(target_, error);
    if (to < 0) {
        close(from);
        return false;
    }
    bool ok = true;
    {
        BufferedWriter writer(to);
        std::vector<uint8_t> piece(1 << 16);
        for (;;) {
            ssize_t got = read(from, piece.data(), piece.size());
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                *error = DescribeWriteError(errno);
                ok = false;
                break;
            }
            if (got == 0 || !writer.Write(piece.data(), (size_t)got)) break;
        }
        if (ok && !writer.Flush()) {
            *error = DescribeWriteError(writer.error());
            ok = false;
        }
    }
    close(from);
    if (close(to) != 0 && ok) {
        *error = DescribeWriteError(errno);
        ok = false;
    }
    return ok;
}

bool SafeOutput::Commit(std::string* error) {
    if (!CloseDescriptor(error)) return false;
    if (temporary_.empty()) return true;  // written in place
    if (target_.kind == TARGET_IN_PLACE) {
        if (!CopyIntoPlace(error)) return false;
        Abandon();
        return true;
    }
    if (rename(temporary_.c_str(), target_.path.c_str()) != 0) {
        *error = "cannot write " + target_.path + ": " + strerror(errno);
        return false;
    }
    temporary_.clear();
    ForgetTemporary(slot_);
    slot_ = -1;
    return true;
}

void SafeOutput::Abandon() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) unlink(temporary_.c_str());
    temporary_.clear();
    ForgetTemporary(slot_);
    slot_ = -1;
}
