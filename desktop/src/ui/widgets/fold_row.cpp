/*
 * Lays items out in a row at their natural widths, decides which of them fit, and offers the rest
 * in an overlay menu opened by a button at the row's end. Layout records the decision in `shown_`;
 * drawing, events and overlay collection read it, so layout has to run first: while `shown_` is
 * empty, every item counts as folded. `collect_overlays` makes the open menu, which works on the
 * row's own widgets and state nodes, so an item uses the same state in the row and in the menu.
 * Both sides share the `open` flag.
 */
#include "ui/widgets/fold_row.hpp"

#include "ui/core/draw_helpers.hpp"

#include <algorithm>

namespace melvora::ui {

namespace {

struct FoldState final : WidgetState {
    bool open = false;
    bool pressed = false;  // the fold button is held down
};

constexpr float kMenuGap = 4;  // between the fold button and its menu

/// Keeps the shape of a subtree (walkers pair widgets and nodes) with no room and no place.
void collapse(Node& n) {
    n.bounds = {};
    for (Node& c : n.children) collapse(c);
}

}  // namespace

/// The open menu: the folded items in a column under the fold button, kept inside the window.
class FoldMenu final : public Overlay {
public:
    FoldMenu(FoldRow& row, StateNode& state, Rect button) : row_(row), state_(state), button_(button) {}

    // `nodes_` holds the folded items only, so its positions differ from the indices of
    // `children_`; `item()` maps one to the other.
    void layout(LayoutContext& ctx, Size viewport) override {
        const Padding& pad = row_.menu_padding_;
        nodes_.clear();
        Size content{};
        for (std::size_t i = 0; i < row_.item_count(); ++i) {
            if (row_.is_shown(i)) continue;
            Node n = row_.children_[i]->layout(state_.children[i], Limits({}, viewport).shrink(pad), ctx);
            if (!nodes_.empty()) content.height += row_.spacing_;
            n.move_to({0, content.height});
            content.height += n.size().height;
            content.width = std::max(content.width, n.size().width);
            nodes_.push_back(std::move(n));
        }
        const Size s{content.width + pad.horizontal(), content.height + pad.vertical()};
        // Right edges line up unless that leaves the window. The inner max keeps the clamp's upper
        // bound from going below its lower one: a menu 320 wide in a window of 300 gives 0, not
        // -20.
        float x = std::clamp(button_.right() - s.width, 0.0f, std::max(0.0f, viewport.width - s.width));
        float y = button_.bottom() + kMenuGap;
        // Flips above the button when there is no room below: with a window 600 high, a button
        // from 560 to 590 and a menu of 200, y would be 594, so it becomes 560 - 4 - 200 = 356. A
        // menu too tall for either side starts at 0.
        if (y + s.height > viewport.height) y = std::max(0.0f, std::min(button_.y - kMenuGap - s.height, viewport.height - s.height));
        bounds_ = {x, y, s.width, s.height};
        subs_.clear();
        for (std::size_t k = 0; k < nodes_.size(); ++k) {
            Node& n = nodes_[k];
            // Has to come before the overlays are collected: they take their place from this node,
            // with no further translation.
            n.absolutize({x + pad.left, y + pad.top});
            const std::size_t i = item(k);
            row_.children_[i]->collect_overlays(state_.children[i], n, {}, subs_);
        }
        for (auto& o : subs_) o->layout(ctx, viewport);
    }

    void draw(DrawContext& ctx, Cursor cursor) override {
        const Color saved = ctx.text_color;
        if (row_.menu_style_) {
            const container_types::Style s = row_.menu_style_(ctx.theme);
            draw_box(ctx.renderer, bounds_, s.background, s.border, s.shadow);
            if (s.text_color) ctx.text_color = *s.text_color;
        }
        // While the pointer is over an item's own layer, the items beneath get a blocked cursor;
        // the layers themselves get the real one.
        const bool over_sub = std::any_of(subs_.begin(), subs_.end(), [&](const auto& o) {
            return cursor.position && o->is_over(*cursor.position);
        });
        const Cursor inner = over_sub ? cursor.blocked_below() : cursor;
        for (std::size_t k = 0; k < nodes_.size(); ++k) {
            const std::size_t i = item(k);
            row_.children_[i]->draw(state_.children[i], ctx, nodes_[k], inner);
        }
        ctx.text_color = saved;
        for (auto& o : subs_) o->draw(ctx, cursor);
    }

    // Offers the event to the items' own layers first, then checks Escape, then asks the items. An
    // open layer can thus take Escape for itself before it closes the whole menu.
    EventStatus on_event(const Event& e, Cursor cursor, Shell& shell) override {
        auto& st = state_.as<FoldState>();
        // Comparing the message count before and after shows whether a handler published
        // something, whatever status it returned.
        const std::size_t before = shell.messages().size();
        auto after = [&](EventStatus status) {
            if (shell.messages().size() > before) {  // an item acted: the menu has done its job
                st.open = false;
                shell.request_redraw();
            }
            return status;
        };
        for (std::size_t k = subs_.size(); k-- > 0;) {
            if (subs_[k]->on_event(e, cursor, shell) == EventStatus::Captured) return after(EventStatus::Captured);
        }
        if (const auto* key = std::get_if<event::KeyPressed>(&e); key && key->key == Key::Escape) {
            st.open = false;
            shell.request_redraw();
            return EventStatus::Captured;
        }
        // Off the menu the items still get the event, such as a key or a release, but with a
        // cursor that has no position.
        const Cursor inner = cursor.is_over(bounds_) ? cursor : Cursor{std::nullopt, cursor.position.has_value()};
        for (std::size_t k = nodes_.size(); k-- > 0;) {
            const std::size_t i = item(k);
            if (row_.children_[i]->on_event(state_.children[i], e, nodes_[k], inner, shell) == EventStatus::Captured)
                return after(EventStatus::Captured);
        }
        // Pointer events on the menu's padding stop here. A left press passed on to
        // `FoldRow::on_event` would count as one outside the menu and close it.
        const bool pointer_event = std::holds_alternative<event::ButtonPressed>(e) ||
                                   std::holds_alternative<event::ButtonReleased>(e) ||
                                   std::holds_alternative<event::WheelScrolled>(e);
        return after(pointer_event && cursor.is_over(bounds_) ? EventStatus::Captured : EventStatus::Ignored);
    }

    // An item's own layer may reach past `bounds_`, so it counts as part of the menu.
    [[nodiscard]] bool is_over(Point p) const override {
        return bounds_.contains(p) || std::any_of(subs_.begin(), subs_.end(), [&](const auto& o) { return o->is_over(p); });
    }

    [[nodiscard]] MouseInteraction mouse_interaction(Cursor cursor) const override {
        for (std::size_t k = subs_.size(); k-- > 0;) {
            if (cursor.position && subs_[k]->is_over(*cursor.position)) return subs_[k]->mouse_interaction(cursor);
        }
        if (!cursor.is_over(bounds_)) return MouseInteraction::None;
        for (std::size_t k = 0; k < nodes_.size(); ++k) {
            const std::size_t i = item(k);
            const MouseInteraction m = row_.children_[i]->mouse_interaction(state_.children[i], nodes_[k], cursor);
            if (m != MouseInteraction::None) return m;
        }
        // Idle rather than None: the pointer is on the menu, even if no item there asks for a
        // shape.
        return MouseInteraction::Idle;
    }

private:
    // The index of the k-th folded item.
    [[nodiscard]] std::size_t item(std::size_t k) const {
        // `k` counts down on folded items only, as the test of `is_shown` comes first. With items
        // 1 and 3 folded, k = 0 gives 1 and k = 1 gives 3. The answer matches `nodes_` only while
        // `shown_` is as it was at the menu's layout.
        for (std::size_t i = 0; i < row_.item_count(); ++i)
            if (!row_.is_shown(i) && k-- == 0) return i;
        return row_.item_count();
    }

    // Row and state are borrowed, so both must outlive the menu.
    FoldRow& row_;
    StateNode& state_;
    Rect button_;
    Rect bounds_{};
    Nodes nodes_;  // of the folded items, in window coordinates
    std::vector<std::unique_ptr<Overlay>> subs_;  // the folded items' own layers (an open pick list)
};

Tag FoldRow::tag() const { return tag_of<FoldState>(); }
std::unique_ptr<WidgetState> FoldRow::make_state() const { return std::make_unique<FoldState>(); }
bool FoldRow::is_open(const StateNode& state) { return state.as<FoldState>().open; }

// Measures everything first, then chooses what stays, then places it. The result has one node per
// child, folded or not, with the button last, in step with `children_`.
Node FoldRow::layout(StateNode& state, const Limits& limits, LayoutContext& ctx) {
    const std::size_t n = item_count();
    const Size max = limits.max();
    // Unbounded width yields each item's natural width, which the fitting below compares with the
    // room.
    const Limits loose({}, {kInfinity, max.height});
    Nodes nodes;
    nodes.reserve(n + 1);
    for (std::size_t i = 0; i < n; ++i) nodes.push_back(children_[i]->layout(state.children[i], loose, ctx));
    Node fold = layout_padded(children_[n], state.children[n], loose, Shrink, Shrink, button_padding_, Alignment::Center,
                              Alignment::Center, ctx);

    // Every item when they all fit, else the kept items and the longest run of the others from the
    // start that leaves room for the button.
    const float room = std::max(0.0f, max.width - leave_);
    float all = 0;
    for (std::size_t i = 0; i < n; ++i) all += (i > 0 ? spacing_ : 0) + nodes[i].size().width;
    shown_.assign(n, true);
    laid_out_ = true;
    if (all > room) {
        // The button's width is counted from the start, and each item brings one gap, which makes
        // the gaps between items and before the button come out right. With three items of 100,
        // spacing 10, a button of 30 and room for 280, all need 320; 30 + 110 + 110 = 250 fits, a
        // third would make 360, so two stay.
        float used = fold.size().width;
        for (std::size_t i = 0; i < n; ++i) {
            shown_[i] = kept(i);
            if (shown_[i]) used += nodes[i].size().width + spacing_;
        }
        if (used > room && narrow_ && *narrow_ < n && shown_[*narrow_]) {
            const std::size_t k = *narrow_;
            // Takes off just the excess: 230 used in a room of 200 turns a width of 120 into 90,
            // or into `least_` if that is more. The item may settle on another width, so `used` is
            // counted again from its new node.
            const float width = std::max(least_, nodes[k].size().width - (used - room));
            used -= nodes[k].size().width;
            nodes[k] = children_[k]->layout(state.children[k], Limits({}, {width, max.height}), ctx);
            used += nodes[k].size().width;
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (kept(i)) continue;
            // Stops at the first item that does not fit, even if a later one would, so the items
            // that are not kept fold from the end.
            if (used + nodes[i].size().width + spacing_ > room) break;
            used += nodes[i].size().width + spacing_;
            shown_[i] = true;
        }
    }
    // Otherwise the flag would stay set and the menu would reappear by itself the next time
    // something folds.
    if (!folded()) state.as<FoldState>().open = false;

    float height = folded() ? fold.size().height : 0;
    for (std::size_t i = 0; i < n; ++i)
        if (shown_[i]) height = std::max(height, nodes[i].size().height);
    float x = 0;
    for (std::size_t i = 0; i <= n; ++i) {
        // `fold` is not in `nodes` yet, so the last round, i == n, picks the button.
        Node& node = nodes.size() > i ? nodes[i] : fold;
        const bool placed = (i < n && shown_[i]) || (i == n && folded());
        if (!placed) {
            collapse(node);  // folded items and an unneeded button take no room in the row
            continue;
        }
        if (x > 0) x += spacing_;
        node.move_to({x, 0});
        node.align(Alignment::Start, align_, {0, height});
        x += node.size().width;
    }
    nodes.push_back(std::move(fold));
    return Node(limits.resolve(Shrink, Shrink, {x, height}), std::move(nodes));
}

void FoldRow::draw(const StateNode& state, DrawContext& ctx, const Node& node, Cursor cursor) const {
    for (std::size_t i = 0; i < item_count(); ++i)
        if (is_shown(i)) children_[i]->draw(state.children[i], ctx, node.children[i], cursor);
    if (!folded()) return;
    const auto& st = state.as<FoldState>();
    const Node& b = node.children.back();
    button_types::Status status = button_types::Status::Active;
    // Dragging off a held button drops the pressed look, in line with the release, which opens the
    // menu only over the button.
    if (st.open || (st.pressed && cursor.is_over(b.bounds))) {
        status = button_types::Status::Pressed;
    } else if (cursor.is_over(b.bounds)) {
        status = button_types::Status::Hovered;
    }
    const button_types::Style s =
        button_style_ ? button_style_(ctx.theme, status) : button_types::default_style(ctx.theme, status);
    draw_box(ctx.renderer, b.bounds, s.background, s.border, s.shadow);
    const Color saved = ctx.text_color;
    ctx.text_color = s.text_color;
    children_.back()->draw(state.children.back(), ctx, b.children[0], cursor);
    ctx.text_color = saved;
}

EventStatus FoldRow::on_event(StateNode& state, const Event& e, const Node& node, Cursor cursor, Shell& shell) {
    auto& st = state.as<FoldState>();
    const Rect& b = node.children.back().bounds;
    if (folded()) {
        if (const auto* p = std::get_if<event::ButtonPressed>(&e); p && p->button == MouseButton::Left) {
            // This covers a press on the button too: `pressed` stays false, so the release that
            // follows does not open the menu again.
            if (st.open) {  // a press outside the open menu closes it and goes nowhere else
                st.open = false;
                shell.request_redraw();
                return EventStatus::Captured;
            }
            if (cursor.is_over(b)) {
                st.pressed = true;
                return EventStatus::Captured;
            }
        } else if (const auto* r = std::get_if<event::ButtonReleased>(&e); r && r->button == MouseButton::Left && st.pressed) {
            // A release anywhere ends the press and is captured, but only one over the button
            // opens the menu.
            st.pressed = false;
            if (cursor.is_over(b)) st.open = true;
            shell.request_redraw();
            return EventStatus::Captured;
        }
    }
    for (std::size_t i = item_count(); i-- > 0;) {
        if (!is_shown(i)) continue;
        if (children_[i]->on_event(state.children[i], e, node.children[i], cursor, shell) == EventStatus::Captured)
            return EventStatus::Captured;
    }
    return EventStatus::Ignored;
}

MouseInteraction FoldRow::mouse_interaction(const StateNode& state, const Node& node, Cursor cursor) const {
    if (folded() && cursor.is_over(node.children.back().bounds)) return MouseInteraction::Pointer;
    for (std::size_t i = 0; i < item_count(); ++i) {
        if (!is_shown(i)) continue;
        const MouseInteraction m = children_[i]->mouse_interaction(state.children[i], node.children[i], cursor);
        if (m != MouseInteraction::None) return m;
    }
    return MouseInteraction::None;
}

void FoldRow::collect_overlays(StateNode& state, const Node& node, Vector translation,
                               std::vector<std::unique_ptr<Overlay>>& out) {
    // Folded items are left out here; the menu collects their layers once it has placed them.
    for (std::size_t i = 0; i < item_count(); ++i)
        if (is_shown(i)) children_[i]->collect_overlays(state.children[i], node.children[i], translation, out);
    if (folded() && state.as<FoldState>().open)
        out.push_back(std::make_unique<FoldMenu>(*this, state, node.children.back().bounds.translated(translation)));
}

}  // namespace melvora::ui
