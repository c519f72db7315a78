#pragma once
/// A value or an error, returned by every operation that can fail.

#include <cassert>
#include <type_traits>
#include <new>
#include <utility>

namespace melvora {

/// Wraps an error so that `Result` can be built from it unambiguously.
template <class E>
struct Failure {
    E error;
};

template <class E>
Failure<std::decay_t<E>> failure(E&& e) {
    return {std::forward<E>(e)};
}

/// Either a value of type T or an error of type E.
///
/// A tagged union rather than std::variant: the variant's machinery costs far more to compile,
/// and every operation of the client returns one of these.
template <class T, class E>
class [[nodiscard]] Result {
public:
    Result(T value) : ok_(true) { ::new (static_cast<void*>(&value_)) T(std::move(value)); }
    template <class F, class = std::enable_if_t<std::is_constructible_v<E, F&&>>>
    Result(Failure<F> f) : ok_(false) {
        ::new (static_cast<void*>(&error_)) E(std::move(f.error));
    }

    Result(const Result& o) requires(std::is_copy_constructible_v<T> && std::is_copy_constructible_v<E>)
        : ok_(o.ok_) {
        if (ok_) ::new (static_cast<void*>(&value_)) T(o.value_);
        else ::new (static_cast<void*>(&error_)) E(o.error_);
    }
    Result(Result&& o) noexcept(std::is_nothrow_move_constructible_v<T> && std::is_nothrow_move_constructible_v<E>)
        requires(std::is_move_constructible_v<T> && std::is_move_constructible_v<E>)
        : ok_(o.ok_) {
        if (ok_) ::new (static_cast<void*>(&value_)) T(std::move(o.value_));
        else ::new (static_cast<void*>(&error_)) E(std::move(o.error_));
    }
    Result& operator=(const Result& o) requires(std::is_copy_constructible_v<T> && std::is_copy_constructible_v<E>) {
        if (this != &o) {
            if (ok_ && o.ok_) value_ = o.value_;
            else if (!ok_ && !o.ok_) error_ = o.error_;
            else {
                Result copy(o);
                destroy();
                construct_from(std::move(copy));
            }
        }
        return *this;
    }
    Result& operator=(Result&& o) noexcept(std::is_nothrow_move_constructible_v<T> &&
                                           std::is_nothrow_move_constructible_v<E>)
        requires(std::is_move_constructible_v<T> && std::is_move_constructible_v<E>) {
        if (this != &o) {
            if (ok_ && o.ok_) value_ = std::move(o.value_);
            else if (!ok_ && !o.ok_) error_ = std::move(o.error_);
            else {
                destroy();
                construct_from(std::move(o));
            }
        }
        return *this;
    }
    ~Result() { destroy(); }

    bool ok() const { return ok_; }
    explicit operator bool() const { return ok(); }

    T& value() & { assert(ok()); return value_; }
    const T& value() const& { assert(ok()); return value_; }
    T&& value() && { assert(ok()); return std::move(value_); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    E& error() & { assert(!ok()); return error_; }
    const E& error() const& { assert(!ok()); return error_; }
    E&& error() && { assert(!ok()); return std::move(error_); }

private:
    void destroy() {
        if (ok_) value_.~T();
        else error_.~E();
    }
    // The other side's state into this destroyed one.
    void construct_from(Result&& o) {
        ok_ = o.ok_;
        if (ok_) ::new (static_cast<void*>(&value_)) T(std::move(o.value_));
        else ::new (static_cast<void*>(&error_)) E(std::move(o.error_));
    }

    bool ok_;
    union {
        T value_;
        E error_;
    };
};

/// Success without a value, or an error.
template <class E>
class [[nodiscard]] Result<void, E> {
public:
    Result() = default;
    template <class F, class = std::enable_if_t<std::is_constructible_v<E, F&&>>>
    Result(Failure<F> f) : failed_(true), e_(std::move(f.error)) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const E& error() const& { assert(failed_); return e_; }
    E&& error() && { assert(failed_); return std::move(e_); }

private:
    bool failed_ = false;
    E e_{};
};

}  // namespace melvora
