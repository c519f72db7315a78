/*
 * Lays content out at its natural length along one axis and shows a window of it, moved by an
 * offset kept in ScrollState. Layout changes that offset only to bring a requested item into view;
 * the wheel, the bar and reveal change it otherwise. Bars and cues are worked out from the node
 * and the offset whenever they are needed, so drawing and hit testing agree. Content is drawn
 * shifted back by the offset, while the cursor it receives is shifted forward by the same amount.
 * Content may shrink between layouts, so the stored offset is clamped before use.
 */
#include "ui/widgets/scrollable.hpp"

#include "ui/core/draw_helpers.hpp"
#include "ui/core/path.hpp"
#include <cmath>

namespace melvora::ui {

namespace {

// Lives in the state tree rather than in the widget, so the offset and a running drag survive as
// long as the state node does.
struct ScrollState final : WidgetState {
    Vector offset{};
    std::optional<float> grab;  // pointer position inside the scroller while dragging
    std::optional<std::size_t> followed;  // the item last scrolled into view
    Size shown_in{};                      // `show_from_start`: the area and content lengths it was set for
};

constexpr float kLine = 60;  // pixels per wheel line
constexpr float kCue = 18;   // depth of an edge cue

/// The place of the `index`-th item of the first row or column below `content`, relative to it.
std::optional<Rect> item_rect(const Node& content, std::size_t index) {
    // Walks down through wrappers with a single child to the first node with several children or
    // none, adding up positions read as relative to the parent. With a wrapper at (4, 0), a row
    // inside it at (0, 6) and an item at (50, 0), the result starts at (54, 6).
    const Node* n = &content;
    Vector at{};
    while (n->children.size() == 1) {
        n = &n->children[0];
        at = at + Vector{n->bounds.x, n->bounds.y};
    }
    if (index >= n->children.size()) return std::nullopt;
    return n->children[index].bounds.translated(at);
}

}  // namespace

// The defaults stand while the content fits: nothing is shown, and ratio is 1, so a drag that
// outlasts the bar still divides by a usable number.
struct Scrollable::Bars {
    bool shown = false;
    Rect area;      // the whole bar strip, margins included
    Rect rail;
    Rect scroller;
    float ratio = 1;  // how far the scroller moves per pixel of offset
};

namespace {

// The scroller's share of the rail, but never shorter than one to see and grab (at most half the
// rail), so that a long content keeps its cue; the rest of the rail maps the whole offset.
float scroller_length(float visible, float content) {
    // For 200 visible of 1000 the share is 40. For 200 of 4000 it would be 10, so 24 is used; for
    // 30 of 300 it would be 3, and half the rail, 15, is used. Callers pass content longer than
    // visible, so the result stays within the rail.
    constexpr float kShortest = 24;
    return std::max(visible * visible / content, std::min(kShortest, visible / 2));
}

}  // namespace

scrollable_types::Style scrollable_types::default_style(const Theme& theme, Status status) {
    Style s;
    Rail rail;
    rail.background = std::nullopt;
    rail.border.radius = 2;
    // Hovered and dragged look the same here; the hovered and disabled flags of each axis are left
    // to custom styles.
    rail.scroller.color = status.kind == Status::Kind::Active ? theme.muted : theme.text;
    rail.scroller.border.radius = 2;
    s.vertical_rail = rail;
    s.horizontal_rail = rail;
    return s;
}

Tag Scrollable::tag() const { return tag_of<ScrollState>(); }
std::unique_ptr<WidgetState> Scrollable::make_state() const { return std::make_unique<ScrollState>(); }

// Gives the stored value unclamped. After the content has shrunk it can lie past the end until an
// event or reveal stores a clamped one.
Vector Scrollable::offset_of(const StateNode& state) { return state.as<ScrollState>().offset; }

Node Scrollable::layout(StateNode& state, const Limits& limits, LayoutContext& ctx) {
    const Limits l = limits.width(width_).height(height_);
    const Size max = l.max();
    // The scrolling axis has no upper bound, so the content reports its full length; the other
    // axis keeps the area's limit. The scrolling axis is also marked compressed, since there is no
    // finite room for a filling child to take.
    Limits child({}, vertical() ? Size{max.width, kInfinity} : Size{kInfinity, max.height});
    child = child.with_compression(!vertical() ? true : l.compress_width(), vertical() ? true : l.compress_height());
    Node content = content_[0]->layout(state.children[0], child, ctx);
    // Across, an area that fills its room holds content at least as wide as itself: laid out again
    // at the area's width when its narrowest layout fits, so that what fills the content fills it.
    if (!vertical() && width_.is_fill() && !l.compress_width() && std::isfinite(max.width) &&
        content.size().width < max.width) {
        // The area's width becomes the minimum and the content is laid out a second time with the
        // same child state; the first result is dropped.
        const Limits room(Size{max.width, 0}, Size{max.width, max.height});
        content = content_[0]->layout(state.children[0], room.with_compression(false, l.compress_height()), ctx);
    }
    const Size size = l.resolve(width_, height_, content.size());
    auto& st = state.as<ScrollState>();
    const float length = vertical() ? size.height : size.width;
    const float content_length = vertical() ? content.size().height : content.size().width;
    // The least scroll from `o` that shows the `index`-th item clear of the edge cues.
    const auto show = [&](std::size_t index, float o) {
        const std::optional<Rect> item = item_rect(content, index);
        if (!item) return o;
        // With cues on, an item must also clear the 18 pixels a cue covers. For an area of 200
        // scrolled to 0 and an item from 300 to 380, the offset becomes 180 without cues and 198
        // with them. An item already clear of both edges leaves the offset as it was.
        const float margin = edge_cues_ ? kCue : 0;
        const float start = vertical() ? item->y : item->x;
        const float end = vertical() ? item->bottom() : item->right();
        if (start - margin < o) {
            o = start - margin;
        } else if (end + margin > o + length) {
            o = end + margin - length;
        }
        // The margin can push past either end: an item at 0 gives -18, which returns to 0. The
        // inner max keeps the upper bound from falling below the lower one when the content fits.
        return std::clamp(o, 0.0f, std::max(0.0f, content_length - length));
    };
    // An area without size records nothing as followed, so the request is still open at the first
    // layout that has room.
    if (size.width > 0 && size.height > 0) {
        float& o = vertical() ? st.offset.y : st.offset.x;
        if (show_from_start_) {
            const Size lengths{length, content_length};
            // Comparing with the stored index and lengths leaves the user's own scrolling alone
            // when a layout repeats with the same values.
            if (show_from_start_ != st.followed || lengths != st.shown_in) {
                st.followed = show_from_start_;
                st.shown_in = lengths;
                // Starts from 0 and not from the current offset, so the result does not depend on
                // earlier scrolling.
                o = show(*show_from_start_, 0);
            }
        } else if (follow_ && follow_ != st.followed) {
            // Recording the index makes this happen once per change; later layouts with the same
            // index keep the offset the user has scrolled to.
            st.followed = follow_;
            o = show(*follow_, o);
        }
    }
    Nodes kids;
    // The content is moved only now, because show reads it by reference and the lengths above came
    // from it.
    kids.push_back(std::move(content));
    return Node(size, std::move(kids));
}

Scrollable::Bars Scrollable::bars(const Node& node, Vector offset) const {
    Bars b;
    const Rect& r = node.bounds;
    const Size content = node.children[0].size();
    // The strip is as wide as the wider of rail and scroller plus both margins, and both are
    // centred in it. Width 4, scroller 8 and margin 2 give a strip of 12 with its centre 6 from
    // the edge.
    const float total = std::max(bar_.width, bar_.scroller_width) + 2 * bar_.margin;
    if (vertical()) {
        if (content.height <= r.height) return b;
        b.shown = true;
        const float h = scroller_length(r.height, content.height);
        // Maps the whole scroll range onto the free part of the rail. With 200 visible of 1000 the
        // scroller is 40 long and the ratio is 160 / 800 = 0.2, so an offset of 400 puts the
        // scroller 80 down.
        b.ratio = (r.height - h) / (content.height - r.height);
        b.area = {r.right() - total, r.y, total, r.height};
        b.rail = {r.right() - total / 2 - bar_.width / 2, r.y, bar_.width, r.height};
        b.scroller = {r.right() - total / 2 - bar_.scroller_width / 2, r.y + offset.y * b.ratio, bar_.scroller_width, h};
    } else {
        if (content.width <= r.width) return b;
        b.shown = true;
        const float w = scroller_length(r.width, content.width);
        b.ratio = (r.width - w) / (content.width - r.width);
        b.area = {r.x, r.bottom() - total, r.width, total};
        b.rail = {r.x, r.bottom() - total / 2 - bar_.width / 2, r.width, bar_.width};
        b.scroller = {r.x + offset.x * b.ratio, r.bottom() - total / 2 - bar_.scroller_width / 2, w, bar_.scroller_width};
    }
    return b;
}

Scrollable::Cues Scrollable::cues(const Node& node, Vector offset) const {
    Cues c;
    if (!edge_cues_) return c;
    const Rect& r = node.bounds;
    const Size content = node.children[0].size();
    // The same width as the bar strip in bars, so that a cue ends where the strip begins.
    const float bar = std::max(bar_.width, bar_.scroller_width) + 2 * bar_.margin;
    if (vertical()) {
        const float room = content.height - r.height;
        if (room <= 0) return c;
        // Half a pixel of slack at both ends keeps a rounding remainder from showing a cue when
        // the content is in effect fully scrolled.
        if (offset.y > 0.5f) c.before = Rect{r.x, r.y, r.width - bar, kCue};
        if (offset.y < room - 0.5f) c.after = Rect{r.x, r.bottom() - kCue, r.width - bar, kCue};
    } else {
        const float room = content.width - r.width;
        if (room <= 0) return c;
        const float h = std::max(0.0f, r.height - bar);
        if (offset.x > 0.5f) c.before = Rect{r.x, r.y, kCue, h};
        if (offset.x < room - 0.5f) c.after = Rect{r.right() - kCue, r.y, kCue, h};
    }
    return c;
}

namespace {
/// A chevron in the middle of `r` pointing back (towards the start) or forward.
void draw_chevron(Renderer& renderer, const Rect& r, bool vertical, bool forward, Color color) {
    const Point c = r.center();
    // d is half the chevron's depth and s flips its tip. Vertical and forward around (50, 10) runs
    // from (43, 6.5) to the tip at (50, 13.5) and on to (57, 6.5), pointing down.
    const float d = 3.5f, s = forward ? 1.0f : -1.0f;
    Path p;
    if (vertical) {
        p.move_to({c.x - 2 * d, c.y - s * d}).line_to({c.x, c.y + s * d}).line_to({c.x + 2 * d, c.y - s * d});
    } else {
        p.move_to({c.x - s * d, c.y - 2 * d}).line_to({c.x + s * d, c.y}).line_to({c.x - s * d, c.y + 2 * d});
    }
    Mesh m;
    tessellate_stroke(m, p.flatten(), {1.6f, LineCap::Round, LineJoin::Round, {}}, renderer.pixel_size());
    renderer.fill_mesh(m, color);
}

// Limits both axes to the range from 0 to what overflows. Content smaller than the area gives 0;
// without the inner max the upper bound would be negative, which std::clamp does not allow.
Vector clamp_offset(Vector o, const Node& node) {
    const Size c = node.children[0].size();
    return {std::clamp(o.x, 0.0f, std::max(0.0f, c.width - node.bounds.width)),
            std::clamp(o.y, 0.0f, std::max(0.0f, c.height - node.bounds.height))};
}
}  // namespace

void Scrollable::draw(const StateNode& state, DrawContext& ctx, const Node& node, Cursor cursor) const {
    const auto& st = state.as<ScrollState>();
    // The state is const here, so a clamped copy is used and the stored offset stays as it is.
    const Vector offset = clamp_offset(st.offset, node);
    const Bars b = bars(node, offset);
    scrollable_types::Status status;
    const bool over_bar = b.shown && cursor.is_over(b.area);
    // A drag is tested first, so the scroller keeps its dragged look when the pointer leaves the
    // area.
    if (st.grab) {
        status.kind = scrollable_types::Status::Kind::Dragged;
    } else if (cursor.is_over(node.bounds)) {
        status.kind = scrollable_types::Status::Kind::Hovered;
    }
    if (vertical()) {
        status.vertical_hovered = over_bar;
        status.horizontal_disabled = true;
        status.vertical_disabled = !b.shown;
    } else {
        status.horizontal_hovered = over_bar;
        status.vertical_disabled = true;
        status.horizontal_disabled = !b.shown;
    }
    const scrollable_types::Style s = style_ ? style_(ctx.theme, status) : scrollable_types::default_style(ctx.theme, status);
    draw_box(ctx.renderer, node.bounds, s.container.background, s.container.border, s.container.shadow);

    const Color saved = ctx.text_color;
    if (s.container.text_color) ctx.text_color = *s.container.text_color;
    // Over the bar or during a drag the content gets a blocked cursor, so nothing under the bar
    // lights up as hovered.
    const Cursor inner =
        cursor.is_over(node.bounds) && !over_bar && !st.grab ? cursor.translated(offset) : cursor.blocked_below();
    // What the areas around show of this one (an area wider than a scrolling room across).
    const Rect seen = ctx.renderer.clip().intersection(node.bounds);
    // The clip is pushed before the translation, so the window stays put while the content moves
    // under it. The two are popped in reverse order.
    ctx.renderer.push_clip(node.bounds);
    ctx.renderer.push_translation(-offset);
    content_[0]->draw(state.children[0], ctx, node.children[0], inner);
    ctx.renderer.pop_translation();
    ctx.renderer.pop_clip();
    // Restores the inherited colour, so that widgets drawn after this one do not take over the
    // container's.
    ctx.text_color = saved;

    // Cues and bar are drawn after the content and outside its clip and translation, so they lie
    // on top and do not scroll.
    const Cues c = cues(node, offset);
    for (const auto& [cue, forward] : {std::pair{c.before, false}, std::pair{c.after, true}}) {
        if (!cue) continue;
        draw_box(ctx.renderer, *cue, s.cue_background, Border{{}, 0, 4}, {});
        // The chevron in the middle of the part of the band in view.
        const Rect shown = cue->intersection(seen);
        // When no part of the band is in view, the whole band gives the centre.
        draw_chevron(ctx.renderer, shown.width > 0 && shown.height > 0 ? shown : *cue, vertical(), forward, s.cue);
    }
    if (b.shown) {
        const scrollable_types::Rail& rail = vertical() ? s.vertical_rail : s.horizontal_rail;
        draw_box(ctx.renderer, b.rail, rail.background, rail.border, {});
        draw_box(ctx.renderer, b.scroller, rail.scroller.color, rail.scroller.border, {});
    }
}

EventStatus Scrollable::on_event(StateNode& state, const Event& e, const Node& node, Cursor cursor, Shell& shell) {
    auto& st = state.as<ScrollState>();
    // Stored back, unlike in draw, so that the wheel and the bar start from an offset that is
    // valid for the current layout.
    st.offset = clamp_offset(st.offset, node);
    const Bars b = bars(node, st.offset);
    const bool over_bar = b.shown && cursor.is_over(b.area);

    // Dragging the scroller.
    if (st.grab) {
        if (const auto* m = std::get_if<event::CursorMoved>(&e)) {
            const float pos = vertical() ? m->position.y - node.bounds.y : m->position.x - node.bounds.x;
            // The inverse of the mapping in bars: with a ratio of 0.2, a scroller held 10 from its
            // start and the pointer at 90, the offset is (90 - 10) / 0.2 = 400.
            const float o = (pos - *st.grab) / b.ratio;
            if (vertical()) {
                st.offset.y = o;
            } else {
                st.offset.x = o;
            }
            st.offset = clamp_offset(st.offset, node);
            shell.request_redraw();
            return EventStatus::Captured;
        }
        if (const auto* r = std::get_if<event::ButtonReleased>(&e); r && r->button == MouseButton::Left) {
            st.grab.reset();
            shell.request_redraw();
            return EventStatus::Captured;
        }
    }
    if (const auto* p = std::get_if<event::ButtonPressed>(&e); p && p->button == MouseButton::Left && over_bar) {
        // The position is read without a check of its own; over_bar has already required the
        // cursor to be over the strip.
        const Point c = *cursor.position;
        const float pos = vertical() ? c.y - node.bounds.y : c.x - node.bounds.x;
        const float start = vertical() ? b.scroller.y - node.bounds.y : b.scroller.x - node.bounds.x;
        const float len = vertical() ? b.scroller.height : b.scroller.width;
        if (pos >= start && pos < start + len) {
            st.grab = pos - start;
        } else {  // a press on the rail centres the scroller there
            // Holding the scroller by its middle lets the same press go on as a drag. With a
            // scroller of 40, a ratio of 0.2 and a press at 100, the offset is 400; a press at 10
            // gives -50, which is clamped to 0.
            st.grab = len / 2;
            const float o = (pos - len / 2) / b.ratio;
            if (vertical()) {
                st.offset.y = o;
            } else {
                st.offset.x = o;
            }
            st.offset = clamp_offset(st.offset, node);
        }
        shell.request_redraw();
        shell.keep_focus();
        return EventStatus::Captured;
    }

    // The content is asked before the wheel is handled below, so a scrolling area nested inside
    // takes the wheel first.
    const Cursor inner =
        cursor.is_over(node.bounds) && !over_bar ? cursor.translated(st.offset) : cursor.blocked_below();
    // Events for the content arrive in content coordinates (the scroll offset added).
    if (content_[0]->on_event(state.children[0], e, node.children[0], inner, shell) == EventStatus::Captured) {
        return EventStatus::Captured;
    }

    if (const auto* w = std::get_if<event::WheelScrolled>(&e); w && cursor.is_over(node.bounds)) {
        const float k = w->unit == ScrollUnit::Lines ? kLine : 1.0f;
        // A horizontal area falls back to dy when there is no sideways movement, so a plain wheel
        // scrolls it too. A dy of -1 line becomes -60, which raises the offset by 60.
        float delta = vertical() ? w->dy : (w->dx != 0 ? w->dx : w->dy);
        delta *= k;
        const Vector before = st.offset;
        if (vertical()) {
            st.offset.y -= delta;
        } else {
            st.offset.x -= delta;
        }
        st.offset = clamp_offset(st.offset, node);
        if (st.offset != before) shell.request_redraw();
        // With overflow the wheel is captured even at the end of the range, so an area around this
        // one does not start to move. When the content fits, the event is passed on.
        return b.shown ? EventStatus::Captured : EventStatus::Ignored;
    }
    return EventStatus::Ignored;
}

Rect Scrollable::reveal(StateNode& state, const Node& node, Rect target) {
    auto& st = state.as<ScrollState>();
    Vector o = clamp_offset(st.offset, node);
    const Rect& b = node.bounds;
    if (vertical()) {
        // The target is in content coordinates, so subtracting the offset gives its place on
        // screen. A target at least as tall as the area is aligned by its start. In an area from 0
        // to 200 at offset 0, a target from 300 to 340 gives an offset of 140.
        if (target.y - o.y < b.y || target.height >= b.height) {
            o.y = target.y - b.y;
        } else if (target.bottom() - o.y > b.bottom()) {
            o.y = target.bottom() - b.bottom();
        }
    } else {
        if (target.x - o.x < b.x || target.width >= b.width) {
            o.x = target.x - b.x;
        } else if (target.right() - o.x > b.right()) {
            o.x = target.right() - b.right();
        }
    }
    st.offset = clamp_offset(o, node);
    // Returns the part of the target visible after scrolling, in the area's coordinates; in the
    // example above that is 160 to 200.
    return target.translated(-st.offset).intersection(b);
}

MouseInteraction Scrollable::mouse_interaction(const StateNode& state, const Node& node, Cursor cursor) const {
    const auto& st = state.as<ScrollState>();
    const Vector offset = clamp_offset(st.offset, node);
    const Bars b = bars(node, offset);
    // Returns Idle rather than None, so that a Stack counts the bar as taken and blocks the cursor
    // for the layers below it.
    if (st.grab || (b.shown && cursor.is_over(b.area))) return MouseInteraction::Idle;
    const Cursor inner = cursor.is_over(node.bounds) ? cursor.translated(offset) : cursor.blocked_below();
    return content_[0]->mouse_interaction(state.children[0], node.children[0], inner);
}

void Scrollable::collect_overlays(StateNode& state, const Node& node, Vector translation,
                                  std::vector<std::unique_ptr<Overlay>>& out) {
    const Vector offset = clamp_offset(state.as<ScrollState>().offset, node);
    // Overlays are placed outside this area's drawing translation, so the offset is taken off
    // here: a widget at 300 with an offset of 120 anchors its overlay at 180.
    content_[0]->collect_overlays(state.children[0], node.children[0], translation - offset, out);
}

}  // namespace melvora::ui
