// Preloaded into a program under test (LD_PRELOAD) to make its file system slow or picky, as
// real ones are at times:
//   QUILLO_SLOW_WRITES_UNDER=<folder>  each write to a regular file under the folder goes out in
//                                      pieces of QUILLO_SLOW_WRITES_PIECE bytes (default 64),
//                                      each after a pause of QUILLO_SLOW_WRITES_PAUSE_MS (20)
//   QUILLO_REFUSE_RENAMEAT2=1          renameat2 fails with EINVAL, as on a file system that
//                                      takes no flags on a move (NFS, some FUSE ones)
// Built without the sanitizers: it is loaded ahead of their runtime.
#include <dlfcn.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using WriteCall = ssize_t (*)(int, const void*, size_t);
using Renameat2Call = int (*)(int, const char*, int, const char*, unsigned int);

template <typename Call>
Call next(const char* name) {
    return reinterpret_cast<Call>(dlsym(RTLD_NEXT, name));
}

long numberFrom(const char* variable, long fallback) {
    const char* text = std::getenv(variable);
    if (text == nullptr || *text == '\0') return fallback;
    const long value = std::strtol(text, nullptr, 10);
    return value > 0 ? value : fallback;
}

bool isUnderSlowFolder(int fd) {
    const char* folder = std::getenv("QUILLO_SLOW_WRITES_UNDER");
    if (folder == nullptr || *folder == '\0') return false;
    struct stat file {};
    if (fstat(fd, &file) != 0 || !S_ISREG(file.st_mode)) return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[PATH_MAX];
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (length <= 0) return false;
    path[length] = '\0';
    const std::size_t folderLength = std::strlen(folder);
    return std::strncmp(path, folder, folderLength) == 0 && path[folderLength] == '/';
}

}  // namespace

extern "C" ssize_t write(int fd, const void* bytes, size_t size) {
    static const WriteCall realWrite = next<WriteCall>("write");
    if (!isUnderSlowFolder(fd)) return realWrite(fd, bytes, size);
    const std::size_t piece = std::size_t(numberFrom("QUILLO_SLOW_WRITES_PIECE", 64));
    const long pauseMs = numberFrom("QUILLO_SLOW_WRITES_PAUSE_MS", 20);
    const timespec pause{pauseMs / 1000, (pauseMs % 1000) * 1000000};
    std::size_t done = 0;
    while (done < size) {
        nanosleep(&pause, nullptr);
        const std::size_t chunk = size - done < piece ? size - done : piece;
        const ssize_t written = realWrite(fd, static_cast<const char*>(bytes) + done, chunk);
        if (written < 0) return done > 0 ? ssize_t(done) : -1;
        if (written == 0) break;
        done += std::size_t(written);
    }
    return ssize_t(done);
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to,
                         unsigned int flags) noexcept {
    static const Renameat2Call realRenameat2 = next<Renameat2Call>("renameat2");
    const char* refuse = std::getenv("QUILLO_REFUSE_RENAMEAT2");
    if (refuse != nullptr && std::strcmp(refuse, "1") == 0) {
        static const char note[] = "slow_writes: renameat2 refused\n";
        write(2, note, sizeof note - 1);
        errno = EINVAL;
        return -1;
    }
    return realRenameat2(fromFolder, from, toFolder, to, flags);
}
