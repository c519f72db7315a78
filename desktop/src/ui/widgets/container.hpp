#pragma once

#include "ui/core/builder.hpp"
#include "ui/core/widget.hpp"

#include <functional>
#include <string>

namespace melvora::ui {

namespace container_types {
struct Style {
    std::optional<Color> text_color;
    std::optional<Color> background;
    Border border;
    Shadow shadow;
    bool snap = true;
};
using StyleFn = std::function<Style(const Theme&)>;
}  // namespace container_types

/// One child in a box with padding, sizes, alignment and a look.
class Container final : public Widget {
public:
    using Style = container_types::Style;
    using StyleFn = container_types::StyleFn;

    explicit Container(Element content) { content_.push_back(std::move(content)); }

    MELVORA_UI_SETTER(Container, padding, Padding, padding_)
    MELVORA_UI_SETTER(Container, width, Length, width_)
    MELVORA_UI_SETTER(Container, height, Length, height_)
    MELVORA_UI_SETTER(Container, max_width, float, max_width_)
    MELVORA_UI_SETTER(Container, max_height, float, max_height_)
    /// Room the container leaves to its neighbours out of the width its parent offers, down to
    /// `min_width`: a side panel that gives way so that the content beside it keeps this much.
    MELVORA_UI_SETTER(Container, leave, float, leave_)
    MELVORA_UI_SETTER(Container, min_width, float, min_width_)
    MELVORA_UI_SETTER(Container, align_x, Alignment, align_x_)
    MELVORA_UI_SETTER(Container, align_y, Alignment, align_y_)
    MELVORA_UI_SETTER(Container, style, container_types::StyleFn, style_)
    /// The name focus requests use: a request naming the container focuses its first field.
    MELVORA_UI_SETTER(Container, id, std::string, id_)
    /// Fills both axes and centres the content.
    Container&& center() && {
        width_ = height_ = Fill;
        align_x_ = align_y_ = Alignment::Center;
        return std::move(*this);
    }

    [[nodiscard]] Length width() const override { return width_; }
    [[nodiscard]] Length height() const override { return height_; }
    [[nodiscard]] std::span<Element> children() override { return content_; }
    [[nodiscard]] bool pointer_bound() const override { return bound_; }
    [[nodiscard]] bool opens_overlays() const override { return content_[0]->opens_overlays(); }

    [[nodiscard]] Node layout(StateNode& state, const Limits& limits, LayoutContext& ctx) override;
    void draw(const StateNode& state, DrawContext& ctx, const Node& node, Cursor cursor) const override;
    void describe(Description& d) const override { d.kind = "container"; }
    [[nodiscard]] std::string_view id() const override { return id_; }

private:
    std::vector<Element> content_;  // exactly one
    Padding padding_{};
    Length width_ = Shrink;
    Length height_ = Shrink;
    float max_width_ = kInfinity;
    float max_height_ = kInfinity;
    float leave_ = 0;
    float min_width_ = 0;
    Alignment align_x_ = Alignment::Start;
    Alignment align_y_ = Alignment::Start;
    container_types::StyleFn style_;
    std::string id_;
    bool bound_ = false;  ///< every layout held a pointer-bound content inside the container
    bool laid_ = false;
};

[[nodiscard]] inline Container container(Element content) { return Container(std::move(content)); }

/// Whether `child`, laid out as the only child of `node`, asks for a pointer look only over `node`'s box.
[[nodiscard]] inline bool held_inside(const Widget& child, const Node& node) {
    return child.passive() || (child.pointer_bound() && holds_children(node));
}

/// Lays out one child inside padding within `limits` (shared by container, button and others).
[[nodiscard]] Node layout_padded(Element& child, StateNode& child_state, const Limits& limits, Length width,
                                 Length height, const Padding& padding, Alignment align_x, Alignment align_y,
                                 LayoutContext& ctx);

}  // namespace melvora::ui
