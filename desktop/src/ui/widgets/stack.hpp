#pragma once

#include "ui/core/builder.hpp"
#include "ui/core/widget.hpp"

namespace melvora::ui {

/// Layers drawn over each other; the first one sizes the stack. A modal layer takes every pointer
/// event, so nothing below it reacts or shows hover.
class Stack final : public Widget {
public:
    Stack() = default;
    explicit Stack(std::vector<Element> layers) : layers_(std::move(layers)), modal_(layers_.size(), false) {}

    Stack& push(Element layer) & {
        layers_.push_back(std::move(layer));
        modal_.push_back(false);
        return *this;
    }
    Stack&& push(Element layer) && { return std::move(push(std::move(layer))); }
    Stack& push_modal(Element layer) & {
        layers_.push_back(std::move(layer));
        modal_.push_back(true);
        return *this;
    }
    Stack&& push_modal(Element layer) && { return std::move(push_modal(std::move(layer))); }
    MELVORA_UI_SETTER(Stack, width, Length, width_)
    MELVORA_UI_SETTER(Stack, height, Length, height_)

    [[nodiscard]] Length width() const override { return width_; }
    [[nodiscard]] Length height() const override { return height_; }
    [[nodiscard]] std::span<Element> children() override { return layers_; }

    [[nodiscard]] Node layout(StateNode& state, const Limits& limits, LayoutContext& ctx) override;
    void draw(const StateNode& state, DrawContext& ctx, const Node& node, Cursor cursor) const override;
    EventStatus on_event(StateNode& state, const Event& e, const Node& node, Cursor cursor, Shell& shell) override;
    [[nodiscard]] MouseInteraction mouse_interaction(const StateNode& state, const Node& node,
                                                     Cursor cursor) const override;
    void describe(Description& d) const override { d.kind = "stack"; }
    /// Tab stays inside the top modal layer (and the layers above it) while there is one.
    [[nodiscard]] bool focus_child(std::size_t index) const override;

private:
    /// The cursor each layer sees: taken away below a modal layer or below a layer that wants it.
    [[nodiscard]] std::vector<Cursor> cursors(const StateNode& state, const Node& node, Cursor cursor) const;

    std::vector<Element> layers_;
    std::vector<bool> modal_;
    Length width_ = Shrink;
    Length height_ = Shrink;
};

[[nodiscard]] inline Stack stack(std::vector<Element> layers = {}) { return Stack(std::move(layers)); }
template <typename E0, typename... Es>
    requires(!std::is_same_v<std::decay_t<E0>, std::vector<Element>>)
[[nodiscard]] Stack stack(E0&& first, Es&&... rest) {
    return Stack(elements(std::forward<E0>(first), std::forward<Es>(rest)...));
}

}  // namespace melvora::ui
