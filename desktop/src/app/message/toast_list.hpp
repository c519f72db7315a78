#pragma once
/// The toast list: short notifications, at most four listed, oldest first.
/// `App` keeps the list and the identifier counter; these functions are its operations.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace melvora::app::toast_list {

/// The monotonic clock toasts are aged by.
using ToastClock = std::chrono::steady_clock;

enum class ToastKind : std::uint8_t { Info = 0, Success = 1, Warning = 2, Error = 3 };

struct Toast {
    std::string text;
    ToastClock::time_point created_at;
    std::uint64_t id = 0;
    ToastKind kind = ToastKind::Info;
    friend bool operator==(const Toast&, const Toast&) = default;
};

/// Most toasts listed once a push has returned.
inline constexpr std::size_t kMaxToasts = 4;

/// How long a toast of `kind` stays: 12 s for errors, 6 s for the others.
[[nodiscard]] ToastClock::duration toast_lifetime(ToastKind kind);

/// Appends a toast with the next identifier (taken from `next_id`, which is then increased) and
/// the instant `now`; drops the oldest when more than four would be listed.
void push_toast(std::vector<Toast>& toasts, std::uint64_t& next_id, ToastKind kind, std::string text,
                ToastClock::time_point now);

/// Removes the toast with identifier `id`; an identifier no longer listed changes nothing.
void dismiss_toast(std::vector<Toast>& toasts, std::uint64_t id);

/// Removes every toast at least as old as its lifetime at `now`; the others keep their order.
void expire_toasts(std::vector<Toast>& toasts, ToastClock::time_point now);

}  // namespace melvora::app::toast_list
