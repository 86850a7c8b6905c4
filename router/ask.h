// How long a question to the router may take, and the flag that calls it off early.
#pragma once

#include <atomic>
#include <chrono>

namespace router {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct Ask {
    Clock::time_point deadline;
    // Set by the owner to end the asking at once (nullptr: only the deadline ends it).
    const std::atomic<bool>* stop = nullptr;

    static Ask within(milliseconds limit, const std::atomic<bool>* stop = nullptr) {
        return Ask{Clock::now() + limit, stop};
    }
    // The same flag with a deadline no later than `limit` from now.
    Ask atMost(milliseconds limit) const {
        const Clock::time_point sooner = Clock::now() + limit;
        return Ask{sooner < deadline ? sooner : deadline, stop};
    }
    bool over() const { return (stop != nullptr && stop->load()) || Clock::now() >= deadline; }
    milliseconds left() const {
        const auto rest = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
        return rest.count() > 0 ? rest : milliseconds(0);
    }
};

}  // namespace router
