/*
 * Publishes the host through one atomic pointer; the release store and acquire load let a reader
 * see the BoxHost filled in.
 */
#include "kit/boxes/box_host.h"

#include <atomic>

namespace {
std::atomic<const BoxHost*> registered{nullptr};
}  // namespace

void kitSetBoxHost(const BoxHost* host) { registered.store(host, std::memory_order_release); }

const BoxHost* kitBoxHost() { return registered.load(std::memory_order_acquire); }

bool kitOnBoxHostThread() {
    const BoxHost* host = kitBoxHost();
    return host != nullptr && host->onHostThread();
}
