/*
 * Pairs a content element with a tip element in one widget that takes its lengths from the
 * content. Both elements live in a single vector whose order, content then tip, is what the size
 * getters, tip() and focus_child() rely on. Position, gap, padding and style are plain settings
 * kept on the widget and read back through getters. Per-instance state comes from make_state() and
 * is handed to layout, drawing and event handling as an argument, which lets draw() and
 * mouse_interaction() stay const.
 */
#pragma once

#include "ui/core/builder.hpp"
#include "ui/core/widget.hpp"
#include "ui/widgets/container.hpp"

namespace melvora::ui {

namespace tooltip_types {
enum class Position : std::uint8_t { Top, Bottom, Left, Right, FollowCursor };
}

/// Shows a second element next to the content while the pointer is over the content.
class Tooltip final : public Widget {
public:
    using Position = tooltip_types::Position;

    Tooltip(Element content, Element tip, tooltip_types::Position position) : position_(position) {
        // Pushed one at a time so that both elements are moved; an initializer list would copy
        // them.
        parts_.push_back(std::move(content));
        parts_.push_back(std::move(tip));
    }

    MELVORA_UI_SETTER(Tooltip, gap, float, gap_)
    MELVORA_UI_SETTER(Tooltip, padding, Padding, padding_)
    MELVORA_UI_SETTER(Tooltip, style, container_types::StyleFn, style_)

    [[nodiscard]] Length width() const override { return parts_[0]->width(); }
    // The tip has no say in either length, so a long tip does not change the lengths a parent
    // reads here.
    [[nodiscard]] Length height() const override { return parts_[0]->height(); }
    [[nodiscard]] std::span<Element> children() override { return parts_; }
    [[nodiscard]] Tag tag() const override;
    [[nodiscard]] std::unique_ptr<WidgetState> make_state() const override;

    [[nodiscard]] Node layout(StateNode& state, const Limits& limits, LayoutContext& ctx) override;
    void draw(const StateNode& state, DrawContext& ctx, const Node& node, Cursor cursor) const override;
    EventStatus on_event(StateNode& state, const Event& e, const Node& node, Cursor cursor, Shell& shell) override;
    [[nodiscard]] MouseInteraction mouse_interaction(const StateNode& state, const Node& node,
                                                     Cursor cursor) const override;
    void collect_overlays(StateNode& state, const Node& node, Vector translation,
                          std::vector<std::unique_ptr<Overlay>>& out) override;
    void describe(Description& d) const override { d.kind = "tooltip"; }
    /// The tip is never focused.
    [[nodiscard]] bool focus_child(std::size_t index) const override { return index == 0; }

    [[nodiscard]] Element& tip() { return parts_[1]; }
    [[nodiscard]] tooltip_types::Position position() const { return position_; }
    [[nodiscard]] float gap() const { return gap_; }
    [[nodiscard]] const Padding& padding() const { return padding_; }
    [[nodiscard]] const container_types::StyleFn& style() const { return style_; }

private:
    // Filled once by the constructor; children() hands out a span, which can replace an element
    // but not change the count.
    std::vector<Element> parts_;  // content, tip
    tooltip_types::Position position_;
    float gap_ = 0;
    Padding padding_{};
    container_types::StyleFn style_;
};

[[nodiscard]] inline Tooltip tooltip(Element content, Element tip, tooltip_types::Position p = tooltip_types::Position::Top) {
    // The braced return needs the constructor to stay non-explicit.
    return {std::move(content), std::move(tip), p};
}

}  // namespace melvora::ui
