/*
 * Shows a tip beside its content while the pointer is over it. Pointer moves record a window
 * position in the widget's state, and while one is recorded, collecting overlays adds a tip that
 * is laid out and drawn above the rest. The content is child 0 and the tip child 1 in parts, state
 * and nodes alike. The content alone decides size, events and pointer look; the tip takes part in
 * none of them.
 */
#include "ui/widgets/tooltip.hpp"

#include "ui/core/draw_helpers.hpp"

namespace melvora::ui {

namespace {

struct TooltipState final : WidgetState {
    std::optional<Point> hover;  // window position of the pointer while over the content
};

// Borrows the tooltip and the tip's state by reference, so it must not outlive either. `content`
// and `cursor` are both in window coordinates.
class TipOverlay final : public Overlay {
public:
    TipOverlay(Tooltip& t, StateNode& tip_state, Rect content, Point cursor)
        : t_(t), tip_state_(tip_state), content_(content), cursor_(cursor) {}

    void layout(LayoutContext& ctx, Size viewport) override {
        // The padding is taken off the viewport first, so that the tip and its padding together
        // fit the window.
        node_ = t_.tip()->layout(tip_state_, Limits({}, viewport).shrink(t_.padding()), ctx);
        const Padding& p = t_.padding();
        const Size s{node_.size().width + p.horizontal(), node_.size().height + p.vertical()};
        float x = 0, y = 0;
        const float g = t_.gap();
        // The tip is centred along the chosen side and set off by the gap. For Top, content at x
        // 100 and 40 wide has its centre at 120, so a tip 60 wide starts at 90.
        switch (t_.position()) {
            case tooltip_types::Position::Top:
                x = content_.center().x - s.width / 2, y = content_.y - s.height - g;
                break;
            case tooltip_types::Position::Bottom:
                x = content_.center().x - s.width / 2, y = content_.bottom() + g;
                break;
            case tooltip_types::Position::Left:
                x = content_.x - s.width - g, y = content_.center().y - s.height / 2;
                break;
            case tooltip_types::Position::Right:
                x = content_.right() + g, y = content_.center().y - s.height / 2;
                break;
            case tooltip_types::Position::FollowCursor:
                x = cursor_.x - s.width / 2, y = cursor_.y - s.height - g;
                break;
        }
        // Pushes the tip back inside the window: in a viewport 200 wide, a tip 60 wide wanted at
        // 170 lands at 140. The inner max keeps the upper bound from going below zero, which
        // `std::clamp` does not allow; a tip larger than the window starts at 0.
        x = std::clamp(x, 0.0f, std::max(0.0f, viewport.width - s.width));
        y = std::clamp(y, 0.0f, std::max(0.0f, viewport.height - s.height));
        bounds_ = {x, y, s.width, s.height};
        // The node is first placed inside the padding, relative to the box, and then shifted to
        // the box's window position.
        node_.move_to({p.left, p.top});
        node_.absolutize({x, y});
    }
    void draw(DrawContext& ctx, Cursor) override {
        // The context is shared with whatever is drawn next, so the text colour is put back
        // afterwards.
        const Color saved = ctx.text_color;
        if (t_.style()) {
            const container_types::Style s = t_.style()(ctx.theme);
            draw_box(ctx.renderer, bounds_, s.background, s.border, s.shadow);
            if (s.text_color) ctx.text_color = *s.text_color;
        }
        t_.tip()->draw(tip_state_, ctx, node_, Cursor{});
        ctx.text_color = saved;
    }
    // The tip ignores events and is never under the pointer, so one that covers its content does
    // not take the hover away from it.
    EventStatus on_event(const Event&, Cursor, Shell&) override { return EventStatus::Ignored; }
    [[nodiscard]] bool is_over(Point) const override { return false; }

private:
    Tooltip& t_;
    StateNode& tip_state_;
    Rect content_;
    Point cursor_;
    Node node_;
    Rect bounds_{};
};

}  // namespace

Tag Tooltip::tag() const { return tag_of<TooltipState>(); }
std::unique_ptr<WidgetState> Tooltip::make_state() const { return std::make_unique<TooltipState>(); }

Node Tooltip::layout(StateNode& state, const Limits& limits, LayoutContext& ctx) {
    Node content = parts_[0]->layout(state.children[0], limits, ctx);
    const Size s = content.size();
    Nodes kids;
    kids.push_back(std::move(content));
    // The empty node keeps the indices in step with the parts and adds nothing to the size.
    kids.emplace_back();  // the tip is laid out as an overlay
    return Node(s, std::move(kids));
}

void Tooltip::draw(const StateNode& state, DrawContext& ctx, const Node& node, Cursor cursor) const {
    parts_[0]->draw(state.children[0], ctx, node.children[0], cursor);
}

EventStatus Tooltip::on_event(StateNode& state, const Event& e, const Node& node, Cursor cursor, Shell& shell) {
    auto& st = state.as<TooltipState>();
    if (std::holds_alternative<event::CursorMoved>(e) || std::holds_alternative<event::CursorLeft>(e)) {
        const bool over = cursor.is_over(node.bounds);
        const bool was = st.hover.has_value();
        // Overlays live in window coordinates; the pointer seen here may be shifted by scrolling.
        const auto* m = std::get_if<event::CursorMoved>(&e);
        // Leaving the window clears the hover, as that event carries no position.
        st.hover = over && m ? std::optional<Point>(m->position) : std::nullopt;
        // Entering and leaving need a redraw; moves within the content matter only when the tip
        // follows the pointer.
        if (over != was || (over && position_ == tooltip_types::Position::FollowCursor)) shell.request_redraw();
    }
    // The content gets every event, and its answer is returned unchanged.
    return parts_[0]->on_event(state.children[0], e, node.children[0], cursor, shell);
}

MouseInteraction Tooltip::mouse_interaction(const StateNode& state, const Node& node, Cursor cursor) const {
    return parts_[0]->mouse_interaction(state.children[0], node.children[0], cursor);
}

void Tooltip::collect_overlays(StateNode& state, const Node& node, Vector translation,
                               std::vector<std::unique_ptr<Overlay>>& out) {
    // The content's own overlays are added first, so the tip comes after them in the list.
    parts_[0]->collect_overlays(state.children[0], node.children[0], translation, out);
    auto& st = state.as<TooltipState>();
    // The bounds are translated to window space to match the recorded pointer position.
    if (st.hover) out.push_back(std::make_unique<TipOverlay>(*this, state.children[1], node.bounds.translated(translation), *st.hover));
}

}  // namespace melvora::ui
