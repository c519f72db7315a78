#pragma once

#include "ui/core/builder.hpp"
#include "ui/core/widget.hpp"

namespace melvora::ui {

/// Children from left to right, as wide as their content; a child that does not fit on the line
/// goes on the next one. On each line, the filling children share what the line leaves.
class WrapRow final : public Widget {
public:
    explicit WrapRow(std::vector<Element> children) : children_(std::move(children)) {
        for (const Element& e : children_) overlays_ = overlays_ || e->opens_overlays();
    }

    MELVORA_UI_SETTER(WrapRow, spacing, float, spacing_)
    MELVORA_UI_SETTER(WrapRow, line_spacing, float, line_spacing_)
    MELVORA_UI_SETTER(WrapRow, align_y, Alignment, align_)
    /// Where the lines after the first place their children (a button that went under its text
    /// stays at the end).
    MELVORA_UI_SETTER(WrapRow, wrapped_align_x, Alignment, wrapped_align_)

    /// Fill (the default) takes the width offered; Shrink the widest line's.
    MELVORA_UI_SETTER(WrapRow, width, Length, width_)

    [[nodiscard]] Length width() const override { return width_; }
    [[nodiscard]] std::span<Element> children() override { return children_; }
    [[nodiscard]] bool pointer_bound() const override { return bound_; }
    [[nodiscard]] bool opens_overlays() const override { return overlays_; }
    [[nodiscard]] Node layout(StateNode& state, const Limits& limits, LayoutContext& ctx) override;
    void draw(const StateNode& state, DrawContext& ctx, const Node& node, Cursor cursor) const override;
    void describe(Description& d) const override { d.kind = "wrap_row"; }

private:
    std::vector<Element> children_;
    float spacing_ = 0;
    float line_spacing_ = 0;
    Length width_ = Fill;
    Alignment align_ = Alignment::Start;
    Alignment wrapped_align_ = Alignment::Start;
    bool overlays_ = false;  ///< some child may open an overlay
    // Every layout since the build held the children inside the row, each of them pointer-bound.
    bool bound_ = false;
    bool laid_ = false;
};

[[nodiscard]] inline WrapRow wrap_row(std::vector<Element> items) { return WrapRow(std::move(items)); }
template <typename E0, typename... Es>
    requires(!std::is_same_v<std::decay_t<E0>, std::vector<Element>>)
[[nodiscard]] WrapRow wrap_row(E0&& first, Es&&... rest) {
    return WrapRow(elements(std::forward<E0>(first), std::forward<Es>(rest)...));
}

}  // namespace melvora::ui
