/*
 * Each box owns one heap value of its own and `value_` is never null: copying duplicates the
 * value, moving hands over the pointer.
 */
#pragma once
/// Definitions of `ScreenBox`; included where a boxed screen state is instantiated.

#include <utility>

#include "app/state/screen_box.hpp"

namespace melvora::app {

template <class T>
ScreenBox<T>::ScreenBox() : value_(new T()) {}

template <class T>
ScreenBox<T>::ScreenBox(const ScreenBox& other) : value_(new T(*other.value_)) {}

template <class T>
ScreenBox<T>::ScreenBox(ScreenBox&& other) noexcept : value_(std::exchange(other.value_, new T())) {}

template <class T>
ScreenBox<T>& ScreenBox<T>::operator=(const ScreenBox& other) {
    if (this != &other) *value_ = *other.value_;
    return *this;
}

template <class T>
ScreenBox<T>& ScreenBox<T>::operator=(ScreenBox&& other) noexcept {
    // `other` leaves with this box's former value and deletes it later; a self-move changes
    // nothing.
    std::swap(value_, other.value_);
    return *this;
}

template <class T>
ScreenBox<T>::~ScreenBox() {
    delete value_;
}

}  // namespace melvora::app
