// Picture files on POSIX: the temporary is held by an flock, which the system drops with the
// last descriptor, so a killed writer's temporary is free for the next sweep to take.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kit/files/picture_file_system.h"

namespace picturefile {

namespace {

std::string folderPath(const std::string& folder) { return folder.empty() ? "." : folder; }

std::string errorText(int error) { return std::strerror(error); }

// A file system that takes no flags on a move (NFS, some FUSE ones) refuses it with these.
bool refusesNoReplace(int error) {
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

}  // namespace

std::size_t nameStart(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

unsigned long processNumber() { return static_cast<unsigned long>(getpid()); }

Create createHeld(const std::string& path, Handle& handle, std::string& why) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST) return Create::NameTaken;
        why = errorText(errno);
        return Create::Failed;
    }
    // Between the open and the lock another copy's sweep may take the new file: the lock then
    // holds a file that has no name, and another is made. A system without flock locks nobody's,
    // and its sweeps remove nothing.
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    struct stat held {};
    if (fstat(fd, &held) == 0 && held.st_nlink == 0) {
        ::close(fd);
        return Create::NameTaken;
    }
    handle = fd;
    return Create::Made;
}

bool writeAll(Handle handle, const void* bytes, std::size_t size, std::string& why) {
    const char* at = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t written = ::write(int(handle), at, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            why = errorText(errno);
            return false;
        }
        if (written == 0) {
            why = errorText(ENOSPC);
            return false;
        }
        at += written;
        size -= std::size_t(written);
    }
    return true;
}

bool flushToDisk(Handle handle, std::string& why) {
    if (fsync(int(handle)) == 0) return true;
    why = errorText(errno);
    return false;
}

Move moveWithoutReplacing(Handle, const std::string& from, const std::string& to,
                          std::string& why) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return Move::Done;
    if (errno == EEXIST) return Move::NameTaken;
    if (!refusesNoReplace(errno)) {
        why = errorText(errno);
        return Move::Failed;
    }
    // A second name made only where none is, then the first taken away.
    if (link(from.c_str(), to.c_str()) != 0) {
        if (errno == EEXIST) return Move::NameTaken;
        why = errorText(errno);
        return Move::Failed;
    }
    unlink(from.c_str());
    return Move::Done;
}

void close(Handle handle) { ::close(int(handle)); }

void discard(Handle handle, const std::string& path) {
    // Still held, so nobody else's sweep can have taken the name for another file.
    unlink(path.c_str());
    ::close(int(handle));
}

void flushFolder(const std::string& folder) {
    const int fd = open(folderPath(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    ::close(fd);
}

void removeUnheldTemporaries(const std::string& folder) {
    DIR* dir = opendir(folderPath(folder).c_str());
    if (dir == nullptr) return;
    const int dirFd = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (!isTemporaryName(name)) continue;
        const int fd = openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened {};
        struct stat named {};
        // Only a file nobody holds, and still the one under that name once it is held here.
        if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
            flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
            unlinkat(dirFd, name.c_str(), 0);
        ::close(fd);
    }
    closedir(dir);
}

}  // namespace picturefile
