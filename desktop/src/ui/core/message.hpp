#pragma once

#include <any>
#include <optional>
#include <typeinfo>
#include <utility>

namespace melvora::ui {

/// A message of the application, whatever its type: the toolkit is type-erased over it.
/// Widgets store the messages they will publish; the run loop hands them back to the
/// application, which takes its own `Message` out again with `get<Message>()`.
class AnyMessage {
public:
    AnyMessage() = default;
    template <typename M, typename = std::enable_if_t<!std::is_same_v<std::decay_t<M>, AnyMessage>>>
    AnyMessage(M&& m) : value_(std::forward<M>(m)) {}  // NOLINT: implicit on purpose

    [[nodiscard]] bool empty() const { return !value_.has_value(); }
    [[nodiscard]] const std::type_info& type() const { return value_.type(); }
    template <typename M>
    [[nodiscard]] bool is() const { return value_.type() == typeid(M); }
    /// The message as `M`; nullptr when it holds another type.
    template <typename M>
    [[nodiscard]] const M* get_if() const { return std::any_cast<M>(&value_); }
    template <typename M>
    [[nodiscard]] M* get_if() { return std::any_cast<M>(&value_); }
    /// The message as `M`; throws std::bad_any_cast when it holds another type.
    template <typename M>
    [[nodiscard]] M take() { return std::any_cast<M>(std::move(value_)); }

private:
    std::any value_;
};

/// Wraps a callable returning an application message (or an optional one) so that widgets can
/// store it without knowing the message type.
template <typename F, typename... Args>
AnyMessage to_any_message(F& f, Args&&... args) {
    using R = std::decay_t<std::invoke_result_t<F&, Args...>>;
    if constexpr (std::is_same_v<R, AnyMessage>) {
        return f(std::forward<Args>(args)...);
    } else {
        return AnyMessage(f(std::forward<Args>(args)...));
    }
}

}  // namespace melvora::ui
