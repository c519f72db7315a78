#pragma once

#include "ui/core/builder.hpp"
#include "ui/core/widget.hpp"
#include "ui/widgets/button.hpp"
#include "ui/widgets/container.hpp"

#include <algorithm>
#include <optional>

namespace melvora::ui {

/// A row that shows as many of its items as fit, in order, and moves the others into a menu that
/// its fold button opens. The fold button shows only when something is folded; a press on an item
/// of the menu that publishes a message closes the menu, as do Escape and a press outside it.
/// Kept items never fold (the first `keep` ones and a pinned one); when even they do not fit, the
/// narrowed one is laid out narrower, down to its least width.
class FoldRow final : public Widget {
public:
    /// `fold_label` is drawn inside the fold button ("…").
    FoldRow(std::vector<Element> items, Element fold_label) : children_(std::move(items)) {
        children_.push_back(std::move(fold_label));
    }

    MELVORA_UI_SETTER(FoldRow, spacing, float, spacing_)
    MELVORA_UI_SETTER(FoldRow, align_y, Alignment, align_)
    /// Room the row leaves to its neighbours out of what its parent offers.
    MELVORA_UI_SETTER(FoldRow, leave, float, leave_)
    MELVORA_UI_SETTER(FoldRow, button_padding, Padding, button_padding_)
    MELVORA_UI_SETTER(FoldRow, button_style, button_types::StyleFn, button_style_)
    MELVORA_UI_SETTER(FoldRow, menu_padding, Padding, menu_padding_)
    MELVORA_UI_SETTER(FoldRow, menu_style, container_types::StyleFn, menu_style_)
    /// The first `count` items stay in the row.
    MELVORA_UI_SETTER(FoldRow, keep, std::size_t, keep_)
    /// This item stays in the row wherever it stands (the chosen tab).
    MELVORA_UI_SETTER(FoldRow, pin, std::optional<std::size_t>, pin_)
    /// A kept item that gives up width, down to `least`, rather than push the row past its room.
    FoldRow& narrow(std::size_t index, float least) & {
        narrow_ = index;
        least_ = least;
        return *this;
    }
    FoldRow&& narrow(std::size_t index, float least) && { return std::move(narrow(index, least)); }

    [[nodiscard]] std::span<Element> children() override { return children_; }
    [[nodiscard]] Tag tag() const override;
    [[nodiscard]] std::unique_ptr<WidgetState> make_state() const override;

    [[nodiscard]] Node layout(StateNode& state, const Limits& limits, LayoutContext& ctx) override;
    void draw(const StateNode& state, DrawContext& ctx, const Node& node, Cursor cursor) const override;
    EventStatus on_event(StateNode& state, const Event& e, const Node& node, Cursor cursor, Shell& shell) override;
    [[nodiscard]] MouseInteraction mouse_interaction(const StateNode& state, const Node& node,
                                                     Cursor cursor) const override;
    void collect_overlays(StateNode& state, const Node& node, Vector translation,
                          std::vector<std::unique_ptr<Overlay>>& out) override;
    void describe(Description& d) const override { d.kind = "fold_row"; }
    /// Folded items take no part in the Tab order of the row. Before its first layout (a rebuild
    /// checks the focus before it lays the new tree out) no item counts as folded.
    [[nodiscard]] bool focus_child(std::size_t index) const override { return !laid_out_ || is_shown(index); }

    /// How many items the last layout kept in the row (the others are in the menu).
    [[nodiscard]] std::size_t shown() const {
        return static_cast<std::size_t>(std::count(shown_.begin(), shown_.end(), true));
    }
    /// Whether the last layout kept item `index` in the row.
    [[nodiscard]] bool is_shown(std::size_t index) const { return index < shown_.size() && shown_[index]; }
    [[nodiscard]] std::size_t item_count() const { return children_.size() - 1; }
    /// Whether the fold menu of the widget whose state is `state` is open.
    [[nodiscard]] static bool is_open(const StateNode& state);

private:
    friend class FoldMenu;
    [[nodiscard]] bool folded() const { return shown() < item_count(); }
    [[nodiscard]] bool kept(std::size_t i) const { return i < keep_ || (pin_ && *pin_ == i); }

    std::vector<Element> children_;  // the items, then the fold button's label
    float spacing_ = 0;
    Alignment align_ = Alignment::Center;
    float leave_ = 0;
    Padding button_padding_{6};
    button_types::StyleFn button_style_;
    Padding menu_padding_{8};
    container_types::StyleFn menu_style_;
    std::size_t keep_ = 0;
    std::optional<std::size_t> pin_;
    std::optional<std::size_t> narrow_;
    float least_ = 0;
    std::vector<bool> shown_;
    bool laid_out_ = false;
};

[[nodiscard]] inline FoldRow fold_row(std::vector<Element> items, Element fold_label) {
    return {std::move(items), std::move(fold_label)};
}

}  // namespace melvora::ui
