/*
 * Edits the caller's toast vector in place; appending at the back keeps the oldest in front, where
 * overflow is dropped.
 */
#include "app/message/toast_list.hpp"

#include <algorithm>

namespace melvora::app::toast_list {

ToastClock::duration toast_lifetime(ToastKind kind) {
    return kind == ToastKind::Error ? std::chrono::seconds(12) : std::chrono::seconds(6);
}

void push_toast(std::vector<Toast>& toasts, std::uint64_t& next_id, ToastKind kind, std::string text,
                ToastClock::time_point now) {
    const std::uint64_t id = next_id++;
    const bool full = toasts.size() >= kMaxToasts;
    toasts.push_back(Toast{std::move(text), now, id, kind});
    // With four listed, the fifth is appended and the front erased, leaving four.
    if (full) toasts.erase(toasts.begin());
}

void dismiss_toast(std::vector<Toast>& toasts, std::uint64_t id) {
    std::erase_if(toasts, [id](const Toast& t) { return t.id == id; });
}

void expire_toasts(std::vector<Toast>& toasts, ToastClock::time_point now) {
    // The bound is inclusive: an Info toast goes at exactly 6 s.
    std::erase_if(toasts, [now](const Toast& t) { return now - t.created_at >= toast_lifetime(t.kind); });
}

}  // namespace melvora::app::toast_list
