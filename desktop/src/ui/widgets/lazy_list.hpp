#pragma once

#include "ui/core/builder.hpp"
#include "ui/core/widget.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace melvora::ui {

/// A column of `count` rows that builds, lays out and draws only the rows in view and a margin
/// around them, whatever the count: `build(i)` gives the `i`-th row when it comes near the view.
/// The rows' heights are the one given, or each row's height at its last layout (rows not laid
/// out yet count as tall as the first one measured), so that the list is as tall as all its rows
/// and a scroll bar around it keeps its length and place. The row holding the keyboard focus stays
/// built while it is out of view; Tab goes through the rows built, which follow the focus.
/// `build` is called while laying out: it must own or outlive what it reads.
class LazyList final : public Widget {
public:
    using Builder = std::function<Element(std::size_t)>;

    LazyList(std::size_t count, std::optional<float> row_height, Builder build, bool across = false)
        : count_(count), row_height_(row_height), build_(std::move(build)), across_(across) {}

    MELVORA_UI_SETTER(LazyList, spacing, float, spacing_)
    MELVORA_UI_SETTER(LazyList, width, Length, width_)

    [[nodiscard]] std::size_t count() const { return count_; }
    [[nodiscard]] Length width() const override { return across_ ? Shrink : width_; }
    [[nodiscard]] Length height() const override { return Shrink; }
    [[nodiscard]] Tag tag() const override;
    [[nodiscard]] std::unique_ptr<WidgetState> make_state() const override;
    void prepare_children(WidgetState& state) const override;
    [[nodiscard]] std::span<Element> children() override { return rows_; }
    [[nodiscard]] std::size_t child_key(std::size_t index) const override { return keys_[index]; }
    [[nodiscard]] std::optional<std::size_t> child_index(std::size_t key) const override;

    [[nodiscard]] Node layout(StateNode& state, const Limits& limits, LayoutContext& ctx) override;
    void draw(const StateNode& state, DrawContext& ctx, const Node& node, Cursor cursor) const override;
    void describe(Description& d) const override { d.kind = "lazy_list"; }

    /// The rows built now, first to last (for tests and benchmarks).
    [[nodiscard]] const std::vector<std::size_t>& built() const { return keys_; }

private:
    /// Builds the rows `keys` (ascending), keeping those already built with their state.
    void build_rows(StateNode* state, std::vector<std::size_t> keys) const;

    std::size_t count_;
    std::optional<float> row_height_;
    Builder build_;
    bool across_;  // the rows side by side, left to right (their heights then are widths)
    float spacing_ = 0;
    Length width_ = Fill;
    // The rows built: they change while laying out, with the state's children beside them.
    mutable std::vector<Element> rows_;
    mutable std::vector<std::size_t> keys_;
};

/// `count` rows of `row_height` (or of their measured heights when none is given) built by `build`.
[[nodiscard]] inline LazyList lazy_list(std::size_t count, std::optional<float> row_height, LazyList::Builder build) {
    return {count, row_height, std::move(build)};
}

/// The same, its `count` items side by side from left to right, `item_width` wide (or measured).
[[nodiscard]] inline LazyList lazy_row(std::size_t count, std::optional<float> item_width, LazyList::Builder build) {
    return {count, item_width, std::move(build), true};
}

}  // namespace melvora::ui
