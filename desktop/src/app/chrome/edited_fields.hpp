#pragma once
/// Which fields of a form the user changed since it was filled. A reload refreshes the other
/// fields and keeps these; a save of a loaded record sends the loaded value of the others.

#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace melvora::app {

/// The keys of the fields edited since the form was filled; empty right after a fill.
class EditedFields {
public:
    void mark(std::string_view key) { keys_.emplace(key); }
    /// The field's edit was saved: a reload refreshes it again.
    void unmark(std::string_view key) {
        if (auto it = keys_.find(key); it != keys_.end()) keys_.erase(it);
    }
    [[nodiscard]] bool edited(std::string_view key) const { return keys_.find(key) != keys_.end(); }
    [[nodiscard]] bool any() const { return !keys_.empty(); }
    void clear() { keys_.clear(); }
    friend bool operator==(const EditedFields&, const EditedFields&) = default;

private:
    std::set<std::string, std::less<>> keys_;
};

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
