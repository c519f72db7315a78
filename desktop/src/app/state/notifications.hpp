#pragma once
/// Toasts and the pending confirmation the root view draws over the window.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace melvora::app {

struct Message;

enum class ToastKind : std::uint8_t { Info, Success, Warning, Error };

/// One notification; it expires after its kind's lifetime (errors 12 s, others 6 s).
struct Toast {
    std::uint64_t id = 0;
    ToastKind kind = ToastKind::Info;
    std::string text;
    std::chrono::steady_clock::time_point created;
};

/// A message owned through a pointer and copied deeply, so that `Message` can hold itself.
class BoxedMessage {
public:
    BoxedMessage();
    explicit BoxedMessage(Message m);
    BoxedMessage(const BoxedMessage& other);
    BoxedMessage(BoxedMessage&&) noexcept;
    BoxedMessage& operator=(const BoxedMessage& other);
    BoxedMessage& operator=(BoxedMessage&&) noexcept;
    ~BoxedMessage();

    [[nodiscard]] const Message* get() const { return ptr_.get(); }
    [[nodiscard]] Message take();

private:
    std::unique_ptr<Message> ptr_;
};

/// The confirmation dialog and the action it guards.
struct PendingConfirmation {
    std::string title;
    std::string body;
    std::string confirm_label;
    BoxedMessage message;
    bool danger = false;
};

}  // namespace melvora::app
