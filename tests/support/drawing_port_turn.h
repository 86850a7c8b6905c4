// The drawing port is one per machine, and ctest's resource lock keeps apart only the tests of
// one run: runs in other build trees take turns with this one through a shared lock file.
#pragma once

#ifdef _WIN32

// Under Wine a lock of the Windows copy does not meet the Linux runs' lock: the Windows tests
// run in a network namespace of their own instead (scripts/test-windows.sh), where the port is
// theirs alone.
class DrawingPortTurn {
public:
    DrawingPortTurn() = default;
    DrawingPortTurn(const DrawingPortTurn&) = delete;
    DrawingPortTurn& operator=(const DrawingPortTurn&) = delete;
};

#else

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

class DrawingPortTurn {
public:
    // Waits for the turn; holds it until destroyed.
    DrawingPortTurn()
        : file_(open("/tmp/quillo-drawing-port.lock", O_CREAT | O_RDWR | O_CLOEXEC, 0666)) {
        if (file_ >= 0) flock(file_, LOCK_EX);
    }
    ~DrawingPortTurn() {
        if (file_ >= 0) close(file_);
    }
    DrawingPortTurn(const DrawingPortTurn&) = delete;
    DrawingPortTurn& operator=(const DrawingPortTurn&) = delete;

private:
    int file_;
};

#endif  // _WIN32
