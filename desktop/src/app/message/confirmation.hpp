#pragma once
/// Confirmation requests: a destructive or irreversible action travels inside the request and
/// runs only once the user accepts.

#include <memory>
#include <string_view>
#include <string>
#include <utility>

namespace melvora::app {

/// A single owner of one value that copies it deeply; lets a message type hold a request that
/// holds a message of the same type.
template <typename T>
class Boxed {
public:
    explicit Boxed(T value) : p_(std::make_unique<T>(std::move(value))) {}
    Boxed(const Boxed& o) : p_(std::make_unique<T>(*o.p_)) {}
    Boxed(Boxed&&) noexcept = default;
    Boxed& operator=(const Boxed& o) {
        if (this != &o) p_ = std::make_unique<T>(*o.p_);
        return *this;
    }
    Boxed& operator=(Boxed&&) noexcept = default;
    ~Boxed() = default;

    [[nodiscard]] T& operator*() { return *p_; }
    [[nodiscard]] const T& operator*() const { return *p_; }
    [[nodiscard]] T* operator->() { return p_.get(); }
    [[nodiscard]] const T* operator->() const { return p_.get(); }
    /// Moves the value out; the box is then empty and may only be destroyed or assigned.
    [[nodiscard]] T take() && { return std::move(*p_); }

    friend bool operator==(const Boxed& a, const Boxed& b) { return *a.p_ == *b.p_; }

private:
    std::unique_ptr<T> p_;
};

/// A pending question: its title (ending in " ?"), the consequence, the confirm caption, the
/// action to run when accepted, and whether the action is destructive.
template <typename Message>
struct PendingConfirmationOf {
    std::string title;
    std::string body;
    std::string confirm_label;
    Boxed<Message> on_confirm;
    bool danger = false;
    friend bool operator==(const PendingConfirmationOf&, const PendingConfirmationOf&) = default;
};

/// The message asking for a confirmation; the application's `Message` has it as a variant.
template <typename Message>
struct AskConfirmOf {
    PendingConfirmationOf<Message> request;
    friend bool operator==(const AskConfirmOf&, const AskConfirmOf&) = default;
};

/// The confirm caption of every deletion.
inline constexpr const char* kConfirmDeleteLabel = "Confirmer la suppression";

/// Asks before a deletion or another destructive step; the confirm button is the danger one.
template <typename Message>
[[nodiscard]] AskConfirmOf<Message> confirm_delete(std::string title, std::string body, Message message) {
    return {{std::move(title), std::move(body), kConfirmDeleteLabel, Boxed<Message>(std::move(message)), true}};
}

/// Asks before any other irreversible action, with its own confirm caption.
template <typename Message>
[[nodiscard]] AskConfirmOf<Message> confirm_action(std::string title, std::string body, std::string_view confirm_label,
                                                   Message message) {
    return {{std::move(title), std::move(body), std::string(confirm_label), Boxed<Message>(std::move(message)), false}};
}

}  // namespace melvora::app
