#pragma once
/// Which fields of a form the user changed since it was filled. A reload refreshes the other
/// fields and keeps these; a save of a loaded record sends the loaded value of the others.

#include <algorithm>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/runtime/sent_edits.hpp"
#include "app/state/loaded.hpp"

namespace melvora::app {

/// The keys of the fields edited since the form was filled; empty right after a fill. Each mark
/// has a revision: a save's answer settles only the marks it sent (`sent`, `settle`), so what
/// was typed meanwhile, or on another record since, stays marked.
class EditedFields {
public:
    void mark(std::string_view key) { keys_.insert_or_assign(std::string(key), next_edit_revision()); }
    [[nodiscard]] bool edited(std::string_view key) const { return keys_.find(key) != keys_.end(); }
    [[nodiscard]] bool any() const { return !keys_.empty(); }
    /// The marks as they are now, for a save about to be sent.
    [[nodiscard]] SentEdits sent() const {
        SentEdits s;
        for (const auto& [key, revision] : keys_) s.add(revision);
        return s;
    }
    /// The marks of `keys` only, for a save that sends those fields.
    [[nodiscard]] SentEdits sent(std::initializer_list<std::string_view> keys) const {
        SentEdits s;
        for (std::string_view key : keys)
            if (auto it = keys_.find(key); it != keys_.end()) s.add(it->second);
        return s;
    }
    /// Whether `key`'s mark is the one `s` sent, not moved since.
    [[nodiscard]] bool sent_as_is(const SentEdits& s, std::string_view key) const {
        auto it = keys_.find(key);
        return it != keys_.end() && s.holds(it->second);
    }
    /// The save that sent `s` was accepted: its marks go, a reload refreshes those fields again.
    void settle(const SentEdits& s) { std::erase_if(keys_, [&](const auto& k) { return s.holds(k.second); }); }
    friend bool operator==(const EditedFields&, const EditedFields&) = default;

private:
    std::map<std::string, std::uint64_t, std::less<>> keys_;
};

/// What the user changed beside a loaded record or list, by key: a painted cell, a ticked
/// switch, a typed row. Loads never replace it; the views and the save bodies read the loaded
/// data with these values on top; an accepted save settles what it sent, and nothing else.
template <class K, class V>
class Edits {
public:
    void mark(K key, V value) { map_.insert_or_assign(std::move(key), Entry{std::move(value), next_edit_revision()}); }
    /// The user took the change back.
    void drop(const K& key) { map_.erase(key); }
    [[nodiscard]] const V* get(const K& key) const {
        auto it = map_.find(key);
        return it == map_.end() ? nullptr : &it->second.value;
    }
    [[nodiscard]] bool empty() const { return map_.empty(); }
    [[nodiscard]] std::size_t size() const { return map_.size(); }
    /// `f(key, value)` for each edit, in key order.
    template <class F>
    void each(F&& f) const {
        for (const auto& [key, entry] : map_) f(key, entry.value);
    }
    /// `f(key, value)` for each edit, in the order they were made.
    template <class F>
    void each_in_order(F&& f) const {
        std::vector<const std::pair<const K, Entry>*> order;
        order.reserve(map_.size());
        for (const auto& e : map_) order.push_back(&e);
        std::sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->second.revision < b->second.revision; });
        for (const auto* e : order) f(e->first, e->second.value);
    }
    /// The edits as they are now, for a save about to send them; `only(key)` picks some.
    [[nodiscard]] SentEdits sent() const {
        return sent([](const K&) { return true; });
    }
    template <class P>
    [[nodiscard]] SentEdits sent(P&& only) const {
        SentEdits s;
        for (const auto& [key, entry] : map_)
            if (only(key)) s.add(entry.revision);
        return s;
    }
    void settle(const SentEdits& s) { std::erase_if(map_, [&](const auto& e) { return s.holds(e.second.revision); }); }
    /// Whether an edit `only` picks is not among `s`: made after the save that sent `s`.
    template <class P>
    [[nodiscard]] bool any_unsent(const SentEdits& s, P&& only) const {
        return std::any_of(map_.begin(), map_.end(),
                           [&](const auto& e) { return only(e.first) && !s.holds(e.second.revision); });
    }
    /// The save that sent `s` was accepted, `from` the next start number then: its edits go once
    /// data read from then on is loaded, so the screen never shows the old values in between.
    void accepted(const SentEdits& s, std::uint64_t from) { accepted_.accepted(s, from); }
    /// Data read by a task started at `started` was loaded (see `AwaitingRead`): what the saves
    /// accepted before that start sent is in it now; a save accepted after it stays on top.
    void loaded(std::uint64_t started) {
        accepted_.loaded(started, [&](const SentEdits& s) { settle(s); });
    }
    friend bool operator==(const Edits&, const Edits&) = default;

private:
    struct Entry {
        V value;
        std::uint64_t revision = 0;
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    std::map<K, Entry, std::less<>> map_;
    AwaitingRead<SentEdits> accepted_;
};

/// Rows typed beside a loaded list, by id, each with its `edited` marks: what a save of them all
/// sends, and its acceptance, which forgets the rows left with no mark.
template <class Rows>
[[nodiscard]] SentEdits sent_rows(const Rows& rows) {
    SentEdits s;
    for (const auto& [id, row] : rows) s.merge(row.edited.sent());
    return s;
}
template <class Rows>
void settle_rows(Rows& rows, const SentEdits& s) {
    for (auto& [id, row] : rows) row.edited.settle(s);
    std::erase_if(rows, [](const auto& r) { return !r.second.edited.any(); });
}

/// Selects `id` for the form whose edits are `edited`: another record starts the form afresh
/// (true: fill it whole); the record already selected changes nothing, so what was typed stays.
template <class Id>
bool select_record(std::optional<Id>& selected, EditedFields& edited, const std::optional<Id>& id) {
    if (selected == id) return false;
    selected = id;
    edited = EditedFields{};
    return true;
}

/// Writes a loaded value into a form field unless the user edited that field: the one way a
/// reload fills a form. A whole fill starts from a fresh form, whose edits are empty.
class Refill {
public:
    explicit Refill(const EditedFields& edited) : edited_(edited) {}
    template <class T, class U>
    void operator()(std::string_view key, T& field, U&& loaded) const {
        if (!edited_.edited(key)) field = std::forward<U>(loaded);
    }

private:
    const EditedFields& edited_;
};

/// How a form is filled from its record: wholly (a selection, "Annuler", the form's own save) or
/// as a reload that keeps the fields the user edited.
enum class FillMode { Whole, KeepEdits };

/// Fills a form from its record through `write(Refill, form, record)`. Whole: the form becomes
/// `fresh` (the new-record form when `record` is null), then takes the record. KeepEdits: the
/// record's values go into the fields the user did not edit; a record gone from the list leaves
/// the form alone.
template <class F, class R, class Write>
void fill_form(F& form, const R* record, FillMode mode, F fresh, Write write) {
    if (mode == FillMode::Whole) form = std::move(fresh);
    if (record) write(Refill(form.edited), form, *record);
}

}  // namespace melvora::app
