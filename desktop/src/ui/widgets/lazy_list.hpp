#pragma once

#include "ui/core/builder.hpp"
#include "ui/core/widget.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace melvora::ui {

/// What names a row across rebuilds of its list: the id of the record it shows (16 bytes), or a
/// number that the record keeps wherever it is listed.
struct RowKey {
    std::array<std::uint8_t, 16> bytes{};

    RowKey() = default;
    explicit RowKey(const std::array<std::uint8_t, 16>& id) : bytes(id) {}
    explicit RowKey(std::uint64_t n) {
        for (std::size_t i = 0; i < 8; ++i) bytes[15 - i] = static_cast<std::uint8_t>(n >> (8 * i));
    }
    friend bool operator==(const RowKey&, const RowKey&) = default;
};

/// A column of `count` rows that builds, lays out and draws only the rows in view and a margin
/// around them, whatever the count: `build(i)` gives the `i`-th row when it comes near the view.
/// The rows' heights are the one given, or each row's height at its last layout (rows not laid
/// out yet count as tall as the first one measured), so that the list is as tall as all its rows
/// and a scroll bar around it keeps its length and place. The row holding the keyboard focus stays
/// built while it is out of view; Tab goes through the rows built, which follow the focus.
/// `key(i)` names the `i`-th row's record: a row keeps its state (and the focus) with its record
/// when the list is built again with rows moved, and a row whose record is gone loses both.
/// `key` and `build` are called while laying out: they must own or outlive what they read.
class LazyList final : public Widget {
public:
    using Builder = std::function<Element(std::size_t)>;
    using KeyOf = std::function<RowKey(std::size_t)>;

    LazyList(std::size_t count, std::optional<float> row_height, KeyOf key, Builder build, bool across = false)
        : count_(count), row_height_(row_height), key_(std::move(key)), build_(std::move(build)), across_(across) {}

    MELVORA_UI_SETTER(LazyList, spacing, float, spacing_)
    MELVORA_UI_SETTER(LazyList, width, Length, width_)

    [[nodiscard]] std::size_t count() const { return count_; }
    [[nodiscard]] Length width() const override { return across_ ? Shrink : width_; }
    [[nodiscard]] Length height() const override { return Shrink; }
    [[nodiscard]] Tag tag() const override;
    [[nodiscard]] std::unique_ptr<WidgetState> make_state() const override;
    void prepare_children(StateNode& state) const override;
    [[nodiscard]] std::span<Element> children() override { return rows_; }
    [[nodiscard]] std::size_t child_key(std::size_t index) const override { return names_[index]; }
    [[nodiscard]] std::optional<std::size_t> child_index(std::size_t key) const override;

    [[nodiscard]] Node layout(StateNode& state, const Limits& limits, LayoutContext& ctx) override;
    void draw(const StateNode& state, DrawContext& ctx, const Node& node, Cursor cursor) const override;
    void describe(Description& d) const override { d.kind = "lazy_list"; }

    /// The rows built now, first to last (for tests and benchmarks).
    [[nodiscard]] const std::vector<std::size_t>& built() const { return index_; }

private:
    /// Builds the rows at `index` (ascending), keeping those already built with their state.
    void build_rows(StateNode& state, std::vector<std::size_t> index) const;

    std::size_t count_;
    std::optional<float> row_height_;
    KeyOf key_;
    Builder build_;
    bool across_;  // the rows side by side, left to right (their heights then are widths)
    float spacing_ = 0;
    Length width_ = Fill;
    // The rows built: they change while laying out, with the state's children beside them; their
    // places in the list, and their names in focus paths (which stay with their records).
    mutable std::vector<Element> rows_;
    mutable std::vector<std::size_t> index_;
    mutable std::vector<std::size_t> names_;
};

/// `count` rows of `row_height` (or of their measured heights when none is given), the `i`-th
/// showing the record `key(i)`, built by `build`.
[[nodiscard]] inline LazyList lazy_list(std::size_t count, std::optional<float> row_height, LazyList::KeyOf key,
                                        LazyList::Builder build) {
    return {count, row_height, std::move(key), std::move(build)};
}

/// The same, its `count` items side by side from left to right, `item_width` wide (or measured).
[[nodiscard]] inline LazyList lazy_row(std::size_t count, std::optional<float> item_width, LazyList::KeyOf key,
                                       LazyList::Builder build) {
    return {count, item_width, std::move(key), std::move(build), true};
}

}  // namespace melvora::ui
