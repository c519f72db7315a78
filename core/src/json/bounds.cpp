/*
 * Keeps one observer for the whole program and passes it each reported bounded number; with none
 * set, a report does nothing.
 */
#include <atomic>

#include "json/codec.hpp"

namespace melvora::json {

namespace {
std::atomic<BoundedObserver> g_observer{nullptr};
}

void set_bounded_observer(BoundedObserver observer) { g_observer.store(observer); }

void report_bounded(const Bounded& b) {
    // Loaded once, so that clearing the observer between the test and the call cannot lead to a
    // null call.
    if (BoundedObserver o = g_observer.load()) o(b);
}

}  // namespace melvora::json
