#pragma once
/// A screen's own state held by value behind a pointer: `ScreenState` names it with the type
/// declared only, so a change to one screen's state recompiles that screen's files and not every
/// file of the program. Copies copy the held value; a moved-from box holds a fresh value.
///
/// The member functions are defined in `screen_box_impl.hpp` and instantiated once, in
/// `screen_state.cpp`, for every boxed screen state.

namespace melvora::app {

template <class T>
class ScreenBox {
public:
    ScreenBox();
    ScreenBox(const ScreenBox& other);
    ScreenBox(ScreenBox&& other) noexcept;
    ScreenBox& operator=(const ScreenBox& other);
    ScreenBox& operator=(ScreenBox&& other) noexcept;
    ~ScreenBox();

    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return value_; }
    const T* operator->() const { return value_; }

private:
    T* value_;
};

}  // namespace melvora::app
