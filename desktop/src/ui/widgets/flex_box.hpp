#pragma once

#include "ui/core/builder.hpp"
#include "ui/core/draw_helpers.hpp"
#include "ui/core/flex.hpp"
#include "ui/core/widget.hpp"

#include <string>

namespace melvora::ui {

/// Children side by side along one axis (shared by `Row` and `Column`).
template <typename Self, Axis A>
class FlexBox : public Widget {
public:
    FlexBox() = default;
    explicit FlexBox(std::vector<Element> children) : children_(std::move(children)) {}

    MELVORA_UI_SETTER(Self, spacing, float, spacing_)
    MELVORA_UI_SETTER(Self, padding, Padding, padding_)
    MELVORA_UI_SETTER(Self, width, Length, width_)
    MELVORA_UI_SETTER(Self, height, Length, height_)
    /// The name focus requests use: a request naming the box focuses its first field.
    MELVORA_UI_SETTER(Self, id, std::string, id_)

    Self& push(Element e) & {
        children_.push_back(std::move(e));
        return self();
    }
    Self&& push(Element e) && {
        children_.push_back(std::move(e));
        return std::move(self());
    }
    [[nodiscard]] bool empty() const { return children_.empty(); }
    [[nodiscard]] std::size_t size() const { return children_.size(); }
    void reserve(std::size_t n) { children_.reserve(n); }

    [[nodiscard]] Length width() const override { return width_; }
    [[nodiscard]] Length height() const override { return height_; }
    [[nodiscard]] std::span<Element> children() override { return children_; }

    [[nodiscard]] Node layout(StateNode& state, const Limits& limits, LayoutContext& ctx) override {
        return flex::resolve(A, limits, width_, height_, padding_, spacing_, align_, children_, state.children, ctx);
    }
    void draw(const StateNode& state, DrawContext& ctx, const Node& node, Cursor cursor) const override {
        for (std::size_t i = 0; i < children_.size(); ++i) {
            if (culled(ctx.renderer, node.children[i].bounds)) continue;
            children_[i]->draw(state.children[i], ctx, node.children[i], cursor);
        }
    }
    void describe(Description& d) const override { d.kind = A == Axis::Horizontal ? "row" : "column"; }
    [[nodiscard]] std::string_view id() const override { return id_; }

protected:
    Self& self() { return static_cast<Self&>(*this); }
    std::vector<Element> children_;
    float spacing_ = 0;
    Padding padding_{};
    Length width_ = Shrink;
    Length height_ = Shrink;
    Alignment align_ = Alignment::Start;
    std::string id_;
};

}  // namespace melvora::ui
