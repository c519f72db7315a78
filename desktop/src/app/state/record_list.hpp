#pragma once
// A loaded list of records with an index by id: views and the update step find a record without
// walking the list (a table of 50,000 rows looking up each row's customer). Read-only but for a
// load (assigning the list read) and an accepted write (`confirm`, `erase`): no arm changes a
// record in place, so what the server accepted is what every later body is built from.

#include "util/uuid.hpp"

#include <cstddef>
#include <algorithm>
#include <initializer_list>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace melvora::app {

template <class T>
class RecordList {
public:
    using value_type = T;
    using size_type = std::size_t;
    using const_iterator = typename std::vector<T>::const_iterator;

    RecordList() = default;
    RecordList(std::vector<T> items) : items_(std::move(items)) {}  // NOLINT: stored as it came
    RecordList(std::initializer_list<T> items) : items_(items) {}
    RecordList(const RecordList& o) : items_(o.items_) {}
    RecordList(RecordList&& o) noexcept : items_(std::move(o.items_)) {}
    RecordList& operator=(const RecordList& o) {
        if (this != &o) assign(o.items_);
        return *this;
    }
    RecordList& operator=(RecordList&& o) noexcept {
        assign(std::move(o.items_));
        return *this;
    }
    RecordList& operator=(std::vector<T> items) {
        assign(std::move(items));
        return *this;
    }
    RecordList& operator=(std::initializer_list<T> items) {
        assign(std::vector<T>(items));
        return *this;
    }

    /// The record whose id is `id` (the first one when the server sent it twice), or null.
    [[nodiscard]] const T* find(const Uuid& id) const {
        if (stale_) reindex();
        const auto it = index_.find(id);
        return it == index_.end() ? nullptr : &items_[it->second];
    }
    [[nodiscard]] const T* find(const std::optional<Uuid>& id) const { return id ? find(*id) : nullptr; }

    [[nodiscard]] const std::vector<T>& items() const { return items_; }
    operator const std::vector<T>&() const { return items_; }  // NOLINT: read as the list it is

    [[nodiscard]] bool empty() const { return items_.empty(); }
    [[nodiscard]] size_type size() const { return items_.size(); }
    [[nodiscard]] const_iterator begin() const { return items_.begin(); }
    [[nodiscard]] const_iterator end() const { return items_.end(); }
    [[nodiscard]] const T& operator[](size_type i) const { return items_[i]; }
    [[nodiscard]] const T& front() const { return items_.front(); }
    [[nodiscard]] const T& back() const { return items_.back(); }

    /// An accepted write's record: it replaces the record of its id, or joins the list (a create).
    /// With a load, the only way the list changes.
    void confirm(T record) {
        if (stale_) reindex();
        if (const auto it = index_.find(record.id); it != index_.end()) {
            items_[it->second] = std::move(record);
            return;
        }
        index_.try_emplace(record.id, items_.size());
        items_.push_back(std::move(record));
    }
    /// Forgotten with its context (a session ended).
    void clear() { assign({}); }
    /// An accepted delete: the record leaves the list.
    void erase(const Uuid& id) {
        const auto before = items_.size();
        std::erase_if(items_, [&](const T& r) { return r.id == id; });
        if (items_.size() != before) reindex();
    }

private:
    void assign(std::vector<T> items) {
        items_ = std::move(items);
        reindex();
    }
    void reindex() const {
        index_.clear();
        index_.reserve(items_.size());
        for (std::size_t i = 0; i < items_.size(); ++i) index_.try_emplace(items_[i].id, i);
        stale_ = false;
    }

    std::vector<T> items_;
    mutable std::unordered_map<Uuid, std::size_t> index_;
    mutable bool stale_ = true;
};

}  // namespace melvora::app
