#pragma once
/// The working context and the state it owns.
///
/// `ContextValue<T>` holds one context value (the network, the day, the graph's line…): it reads
/// like the value it holds, and only `App::enter…` sets it, so a context never changes without
/// the state it owns going with it.
///
/// `Scoped<T, S>` holds state that belongs to the contexts `S`: it is stamped with those contexts
/// when it is put, and reads as empty once one of them was entered again (a login as another user
/// or on another server enters them all again). Its value is reached only through `App::get`, `App::read`, `App::edit` and `App::put`.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

#include "app/runtime/reply_context.hpp"

namespace melvora::app {

struct App;

namespace detail {
template <class T>
struct is_optional : std::false_type {};
template <class T>
inline constexpr bool is_context_value = false;
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
}  // namespace detail

/// The number of single scopes.
inline constexpr std::size_t kScopeCount = std::size(kScopes);

/// The place of a single scope in `kScopes`.
[[nodiscard]] constexpr std::size_t scope_index(Scope one) {
    return static_cast<std::size_t>(std::countr_zero(static_cast<std::uint32_t>(one)));
}

/// How many times each context was entered: what a `Scoped` value is stamped with.
struct ContextStamp {
    std::array<std::uint64_t, kScopeCount> entered{};

    /// Whether `now` is the same entry of every scope of `mask`.
    [[nodiscard]] constexpr bool holds(const ContextStamp& now, Scope mask) const {
        for (std::size_t i = 0; i < kScopeCount; ++i)
            if (has_scope(mask, kScopes[i]) && entered[i] != now.entered[i]) return false;
        return true;
    }
};

/// A context value: reads like a `const T`; only `App` assigns it.
template <class T>
class ContextValue;
namespace detail {
template <class T>
inline constexpr bool is_context_value<ContextValue<T>> = true;
}  // namespace detail

template <class T>
class ContextValue {
public:
    using value_type = T;

    ContextValue() = default;
    ContextValue(const ContextValue&) = default;
    ContextValue(ContextValue&&) noexcept = default;
    ~ContextValue() = default;

    operator const T&() const noexcept { return value_; }  // NOLINT: reads like the value
    [[nodiscard]] const T& get() const noexcept { return value_; }

    // An optional value reads like the optional.
    explicit operator bool() const noexcept
        requires detail::is_optional<T>::value
    {
        return value_.has_value();
    }
    [[nodiscard]] bool has_value() const noexcept
        requires detail::is_optional<T>::value
    {
        return value_.has_value();
    }
    [[nodiscard]] const auto& value() const
        requires detail::is_optional<T>::value
    {
        return value_.value();
    }
    template <class U>
    [[nodiscard]] auto value_or(U&& fallback) const
        requires detail::is_optional<T>::value
    {
        return value_.value_or(std::forward<U>(fallback));
    }
    [[nodiscard]] const auto& operator*() const noexcept {
        if constexpr (detail::is_optional<T>::value) {
            return *value_;
        } else {
            return value_;
        }
    }
    [[nodiscard]] const auto* operator->() const noexcept { return &**this; }

    template <class U>
        requires(!detail::is_context_value<U>) && requires(const T& a, const U& b) { a == b; }
    friend bool operator==(const ContextValue& a, const U& b) {
        return a.value_ == b;
    }
    friend bool operator==(const ContextValue& a, const ContextValue& b) { return a.value_ == b.value_; }

private:
    friend struct App;
    explicit ContextValue(T value) : value_(std::move(value)) {}
    ContextValue& operator=(const ContextValue&) = default;
    ContextValue& operator=(ContextValue&&) noexcept = default;

    T value_{};
};

/// State owned by the contexts `S`: empty once one of them changed since it was put.
template <class T, Scope S>
class Scoped {
public:
    using value_type = T;
    static constexpr Scope scopes = S;

private:
    friend struct App;
    std::optional<T> value_;
    ContextStamp stamp_;
};

}  // namespace melvora::app
