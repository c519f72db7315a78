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
    explicit FlexBox(std::vector<Element> children) : children_(std::move(children)) {
        for (const Element& e : children_) note(e);
    }

    MELVORA_UI_SETTER(Self, spacing, float, spacing_)
    MELVORA_UI_SETTER(Self, padding, Padding, padding_)
    MELVORA_UI_SETTER(Self, width, Length, width_)
    MELVORA_UI_SETTER(Self, height, Length, height_)
    /// The name focus requests use: a request naming the box focuses its first field.
    MELVORA_UI_SETTER(Self, id, std::string, id_)

    Self& push(Element e) & {
        note(e);
        children_.push_back(std::move(e));
        return self();
    }
    Self&& push(Element e) && {
        note(e);
        children_.push_back(std::move(e));
        return std::move(self());
    }
    [[nodiscard]] bool empty() const { return children_.empty(); }
    [[nodiscard]] float gap() const { return spacing_; }
    [[nodiscard]] std::size_t size() const { return children_.size(); }
    void reserve(std::size_t n) { children_.reserve(n); }

    [[nodiscard]] Length width() const override { return width_; }
    [[nodiscard]] Length height() const override { return height_; }
    [[nodiscard]] std::span<Element> children() override { return children_; }
    [[nodiscard]] bool passive() const override { return passive_; }
    [[nodiscard]] bool pointer_bound() const override { return passive_ || bound_; }
    [[nodiscard]] bool opens_overlays() const override { return overlays_; }

    [[nodiscard]] Node layout(StateNode& state, const Limits& limits, LayoutContext& ctx) override {
        if (passive_ && !children_.empty()) {
            return flex::resolve_kept(state, A, limits, width_, height_, padding_, spacing_, align_, children_, ctx);
        }
        Node n = flex::resolve(A, limits, width_, height_, padding_, spacing_, align_, children_, state.children, ctx);
        bool bound = holds_children(n);
        for (std::size_t i = 0; i < children_.size() && bound; ++i) bound = children_[i]->pointer_bound();
        bound_ = (laid_ ? bound_ : true) && bound;
        laid_ = true;
        return n;
    }
    void draw(const StateNode& state, DrawContext& ctx, const Node& node, Cursor cursor) const override {
        for (std::size_t i = 0; i < children_.size(); ++i) {
            if (culled(ctx.renderer, node.children[i].bounds)) continue;
            children_[i]->draw(state.children[i], ctx, node.children[i], cursor);
        }
    }
    // A box of passive widgets (a table's row of texts) is not walked for events, looks and overlays.
    EventStatus on_event(StateNode& state, const Event& e, const Node& node, Cursor cursor, Shell& shell) override {
        return passive_ ? EventStatus::Ignored : Widget::on_event(state, e, node, cursor, shell);
    }
    [[nodiscard]] MouseInteraction mouse_interaction(const StateNode& state, const Node& node,
                                                     Cursor cursor) const override {
        if (passive_) return MouseInteraction::None;
        // A long list asks only the rows under the pointer, and the children that may ask elsewhere.
        for (std::size_t i = children_.size(); i-- > 0;) {
            const Node& n = node.children[i];
            if (!cursor.is_over(n.bounds) && children_[i]->pointer_bound()) continue;
            const MouseInteraction m = children_[i]->mouse_interaction(state.children[i], n, cursor);
            if (m != MouseInteraction::None) return m;
        }
        return MouseInteraction::None;
    }
    void collect_overlays(StateNode& state, const Node& node, Vector translation,
                          std::vector<std::unique_ptr<Overlay>>& out) override {
        if (!overlays_) return;
        for (std::size_t i = 0; i < children_.size(); ++i) {
            if (children_[i]->opens_overlays())
                children_[i]->collect_overlays(state.children[i], node.children[i], translation, out);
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
    bool passive_ = true;  ///< every child is passive (an empty box too)
    bool overlays_ = false;  ///< some child may open an overlay
    // Every layout since the build held the children inside the box, each of them pointer-bound.
    bool bound_ = false;
    bool laid_ = false;

private:
    void note(const Element& e) {
        passive_ = passive_ && e->passive();
        overlays_ = overlays_ || e->opens_overlays();
    }
};

}  // namespace melvora::ui
