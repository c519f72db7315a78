#pragma once
/// Data as the server sent it. Read-only to everything but a load: what the user changes beside
/// it lives in an `Edits` overlay, which no load replaces.

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace melvora::app {

/// A loaded record, or nothing before its first load. Only a load writes it: by constructing a
/// new one (`store`, or a test's fixture); nothing can change it in place.
template <class T>
class Loaded {
public:
    Loaded() = default;
    explicit Loaded(T value) : value_(std::move(value)) {}

    [[nodiscard]] const T* get() const { return value_ ? &*value_ : nullptr; }
    [[nodiscard]] const T* operator->() const {
        assert(value_);
        return &*value_;
    }
    [[nodiscard]] const T& operator*() const {
        assert(value_);
        return *value_;
    }
    [[nodiscard]] explicit operator bool() const { return value_.has_value(); }
    [[nodiscard]] bool has_value() const { return value_.has_value(); }
    /// Forgotten with its context (a network left, a session ended).
    void reset() { value_.reset(); }

private:
    std::optional<T> value_;
};

/// A loaded list; empty before its first load.
template <class T>
class Loaded<std::vector<T>> {
public:
    Loaded() = default;
    explicit Loaded(std::vector<T> items) : items_(std::move(items)) {}

    [[nodiscard]] const std::vector<T>* get() const { return &items_; }
    [[nodiscard]] const std::vector<T>& operator*() const { return items_; }
    [[nodiscard]] const std::vector<T>* operator->() const { return &items_; }
    [[nodiscard]] auto begin() const { return items_.begin(); }
    [[nodiscard]] auto end() const { return items_.end(); }
    [[nodiscard]] bool empty() const { return items_.empty(); }
    [[nodiscard]] std::size_t size() const { return items_.size(); }
    [[nodiscard]] const T& front() const { return items_.front(); }
    [[nodiscard]] const T& operator[](std::size_t i) const { return items_[i]; }
    void clear() { items_.clear(); }

private:
    std::vector<T> items_;
};

/// What accepted writes changed, until data read after them shows it. A write accepted when the
/// next task to start would get number `from` (`ReplyBook::arrived`) is in every read started from
/// it on; a read started before may still hold the old data, and leaves it waiting.
template <class T>
class AwaitingRead {
public:
    void accepted(T what, std::uint64_t from) { items_.push_back({std::move(what), from}); }
    /// Data read by a task started at `started` (`ReplyBook::applying`; 0: not read by a task,
    /// taken as new) was loaded: `shown(what)` for each write it holds, which then stops waiting.
    template <class F>
    void loaded(std::uint64_t started, F&& shown) {
        std::erase_if(items_, [&](const Item& i) {
            if (started != 0 && started < i.from) return false;
            shown(i.what);
            return true;
        });
    }
    [[nodiscard]] bool waiting(const T& what) const {
        return std::any_of(items_.begin(), items_.end(), [&](const Item& i) { return i.what == what; });
    }
    [[nodiscard]] bool empty() const { return items_.empty(); }
    friend bool operator==(const AwaitingRead&, const AwaitingRead&) = default;

private:
    struct Item {
        T what;
        std::uint64_t from = 0;
        friend bool operator==(const Item&, const Item&) = default;
    };
    std::vector<Item> items_;
};

}  // namespace melvora::app
