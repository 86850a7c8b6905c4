/*
 * Starts, stops and reads the threads that announce and browse. Each owner shares a state block
 * with its thread through a shared_ptr, so a thread that overruns its bound can be detached and
 * still finish on live memory. Results are read under the block's mutex, and its one condition
 * variable carries the stop request, the finish and changes to the results.
 */
#include "discovery/discovery_thread.h"

namespace discovery {

bool DiscoveryThread::stopWithin(std::chrono::milliseconds bound) {
    std::unique_lock<std::mutex> lock(mutex);
    stop = true;
    // Called under the mutex: AvahiLoop clears this pointer under the same mutex before it frees
    // the poll, so the poll cannot vanish during the call.
    if (wake != nullptr) wake(wakeContext);
    changed.notify_all();
    const bool done = changed.wait_for(lock, bound, [&] { return finished; });
    lock.unlock();
    // One caller joins or lets go of the thread; the thread keeps the state alive either way.
    static std::mutex ending;
    std::lock_guard<std::mutex> guard(ending);
    // A second call, such as the destructor's after an explicit withdraw(), finds nothing joinable
    // and only reports whether the thread has finished.
    if (thread.joinable()) {
        if (done)
            thread.join();
        else
            thread.detach();
    }
    return done;
}

bool DiscoveryThread::waitForStop(std::chrono::milliseconds bound) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, bound, [&] { return stop.load(); });
}

void Announcement::Shared::set(Announced now, const std::string& announcedName) {
    std::lock_guard<std::mutex> guard(mutex);
    // Once withdrawn, stays so.
    if (state == Announced::Withdrawn) return;
    state = now;
    // Any state but Yes empties the name, so a name from before a daemon's restart is not shown
    // while waiting.
    name = now == Announced::Yes ? announcedName : std::string();
    changed.notify_all();
}

namespace {

template <typename SharedState, typename Run>
void start(const std::shared_ptr<SharedState>& shared, Run run) {
    // The lambda's own copy of the pointer keeps the state alive after the owner has gone.
    shared->thread = std::thread([shared, run] {
        run(shared);
        std::lock_guard<std::mutex> guard(shared->mutex);
        shared->finished = true;
        shared->changed.notify_all();
    });
}

}  // namespace

Announcement::Announcement(const std::string& type, const std::string& prefix, std::uint16_t port)
    : shared_(std::make_shared<Shared>()) {
    // Filled in before the thread starts, as it reads these without the mutex.
    shared_->type = type;
    shared_->prefix = prefix;
    shared_->port = port;
    start(shared_, runAnnouncement);
}

Announcement::~Announcement() { withdraw(withdrawLimit); }

bool Announcement::withdraw(std::chrono::milliseconds bound) {
    const bool done = shared_->stopWithin(bound);
    std::lock_guard<std::mutex> guard(shared_->mutex);
    // Set even when the bound ran out: a thread still running can then no longer change the state
    // through set().
    shared_->state = Announced::Withdrawn;
    shared_->name.clear();
    return done;
}

Announced Announcement::state() const {
    std::lock_guard<std::mutex> guard(shared_->mutex);
    return shared_->state;
}

std::string Announcement::name() const {
    std::lock_guard<std::mutex> guard(shared_->mutex);
    return shared_->name;
}

HostBrowser::HostBrowser(const std::string& type, std::uint16_t port)
    : shared_(std::make_shared<Shared>(type, port)) {
    start(shared_, runBrowsing);
}

HostBrowser::~HostBrowser() { stop(stopLimit); }

bool HostBrowser::stop(std::chrono::milliseconds bound) {
    const bool done = shared_->stopWithin(bound);
    std::lock_guard<std::mutex> guard(shared_->mutex);
    shared_->hosts.clear();
    shared_->changed.notify_all();
    return done;
}

HostBrowser::View HostBrowser::view() const {
    std::lock_guard<std::mutex> guard(shared_->mutex);
    return View{shared_->hosts.listed(), shared_->hosts.unlisted(), shared_->hosts.version()};
}

std::optional<Listed> HostBrowser::after(std::uint64_t id) const {
    std::lock_guard<std::mutex> guard(shared_->mutex);
    return shared_->hosts.after(id);
}

bool HostBrowser::waitForChange(std::uint64_t version, std::chrono::milliseconds bound) const {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    // Returns at once when the version already differs, so a change made between view() and this
    // call is not missed. False means the bound passed without one.
    return shared_->changed.wait_for(lock, bound,
                                     [&] { return shared_->hosts.version() != version; });
}

}  // namespace discovery
