// Linked into every test program: before main, the process gets a home folder of its own under
// the system's temporary folder, removed when the process ends, so that nothing a test saves or
// starts (pictures, settings, caches) lands in the home of the user who runs the tests. The
// programs the tests start inherit it. A test that wants another pictures folder still says so
// (support/pictures_sandbox.h, the e2e copies' config folders).
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/pictures_folder.h"
#include "support/fresh_folder.h"

namespace {

// Names the home a test process made, so that the processes it starts of its own program
// (GoogleTest's death tests run the program again) keep it rather than make another.
constexpr char madeHomeVariable[] = "QUILLO_TEST_HOME";

class OwnHome {
public:
    OwnHome() {
        if (inheritedFromATestProcess()) return;
        folder_ = makeFreshFolder("quillo-home-");
        if (folder_.empty()) return;
        maker_ = getpid();
#ifdef _WIN32
        // The program asks the shell for the folder, which no variable moves.
        std::error_code ignored;
        std::filesystem::create_directories(folder_ / "Pictures", ignored);
        platformtest::usePicturesFolder((folder_ / "Pictures").string());
        _putenv_s(madeHomeVariable, folder_.string().c_str());
#else
        // The pictures folder is then ~/Pictures: the fresh config folder has no user-dirs.dirs.
        setenv("HOME", folder_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder_ / ".config").c_str(), 1);
        setenv("XDG_DATA_HOME", (folder_ / ".local/share").c_str(), 1);
        setenv("XDG_STATE_HOME", (folder_ / ".local/state").c_str(), 1);
        setenv("XDG_CACHE_HOME", (folder_ / ".cache").c_str(), 1);
        setenv(madeHomeVariable, folder_.c_str(), 1);
#endif
    }
    // Only by the process that made it: a death test's forked child ends through here too.
    ~OwnHome() {
        if (folder_.empty() || getpid() != maker_) return;
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    OwnHome(const OwnHome&) = delete;
    OwnHome& operator=(const OwnHome&) = delete;

private:
    static bool inheritedFromATestProcess() {
        const char* made = std::getenv(madeHomeVariable);
        if (made == nullptr || made[0] == '\0') return false;
        std::error_code error;
        return std::filesystem::is_directory(made, error);
    }

    std::filesystem::path folder_;
    pid_t maker_ = -1;
};

const OwnHome ownHome;

}  // namespace
