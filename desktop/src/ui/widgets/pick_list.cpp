/*
 * Shows the chosen label in a field and, while open, a menu of all labels in an overlay. Field and
 * menu share one `PickListState`: the field opens it, `collect_overlays` then makes a `Menu` that
 * refers to the list and that state, and the menu closes it on a choice, Escape or Tab. The menu's
 * `layout` must run before its drawing and events, which read the sizes it sets. A choice is only
 * published as a message; the selected index is read here and not changed.
 */
#include "ui/widgets/pick_list.hpp"

#include "ui/core/draw_helpers.hpp"
#include "ui/core/path.hpp"
#include "ui/widgets/text.hpp"

#include <algorithm>

namespace melvora::ui {

namespace {

// Holds what must last longer than a `Menu`, since `collect_overlays` makes a new one at each
// call.
struct PickListState final : WidgetState {
    bool open = false;
    bool reveal = false;          // scroll the chosen entry into view at the next layout
    float offset = 0;             // scroll of the open menu
    // Measured from the scroller's top edge; while it has a value a drag is going on, and keeping
    // the distance fixed stops the scroller from jumping under the pointer.
    std::optional<float> grab;    // pointer position inside the scroller while dragging
    std::optional<std::size_t> key_index;  // the entry the arrow keys point at in the open menu
    bool keyboard = false;        // the arrow keys moved last (else the pointer shows the entry)
};

float line_height_of(float size) { return size * 1.3f; }

constexpr float kPickListLine = 60;        // pixels per wheel line, as in scrollables
constexpr float kBarWidth = 8;
constexpr float kMinScroller = 16;

// Strokes a chevron pointing down, centred in the `size`-wide slot inside the right padding that
// `layout` and `draw` leave free of text. At size 16 it is 8 wide and 4 high, its middle 8 left of
// the padding.
void draw_handle(Renderer& r, const Rect& field, const Padding& pad, float size, Color color) {
    const float w = size * 0.5f;
    const float cx = field.right() - pad.right - size / 2;
    const float cy = field.center().y;
    Path p;
    p.move_to({cx - w / 2, cy - w / 4}).line_to({cx, cy + w / 4}).line_to({cx + w / 2, cy - w / 4});
    Mesh m;
    tessellate_stroke(m, p.flatten(), {1.5f, LineCap::Round, LineJoin::Round, {}}, 1);
    r.fill_mesh(m, color);
}

// Keeps references to the list and its state, so both must outlive it. Positions are in the
// viewport's coordinates, as `field_` is.
class Menu final : public Overlay {
public:
    Menu(const PickList& list, PickListState& state, Rect field, float text_size)
        : list_(list), state_(state), field_(field), text_size_(text_size) {}

    void layout(LayoutContext&, Size viewport) override {
        // Every row has this one height, which lets rows be found by multiplying and dividing
        // instead of by measuring each label.
        item_h_ = line_height_of(text_size_) + list_.padding().vertical();
        content_h_ = item_h_ * static_cast<float>(list_.labels().size());
        // Below the field when it fits, else above, else on the roomier side with a scroll bar.
        const float below = std::max(0.0f, viewport.height - field_.bottom());
        const float above = std::max(0.0f, field_.y);
        float h = content_h_;
        float y = field_.bottom();
        // With a field from 300 to 330 in a viewport 600 high there is 270 below and 300 above.
        // Rows totalling 280 fit above, so y is 20; rows totalling 400 fit nowhere, so the menu
        // fills the 300 above and scrolls.
        if (content_h_ > below) {
            if (content_h_ <= above) {
                y = field_.y - content_h_;
            } else if (above > below) {
                h = above;
                y = 0;
            } else {
                h = below;
            }
        }
        bounds_ = {field_.x, y, field_.width, h};
        // Waits for layout because it needs the menu's height. It scrolls only as far as the
        // chosen row needs: with rows of 30 and a height of 200, row 9 ends at 300, so the offset
        // becomes 100 and the row is the last in view. A row that already fits leaves the menu at
        // the top.
        if (state_.reveal) {
            state_.reveal = false;
            state_.offset = 0;
            if (const auto sel = list_.selected(); sel && *sel < list_.labels().size()) {
                const float bottom = item_h_ * static_cast<float>(*sel + 1);
                if (bottom > h) state_.offset = bottom - h;
            }
        }
        // Runs at each layout, as fewer labels or a taller viewport can leave the old offset past
        // the end. `max_offset()` reads `bounds_`, which therefore has to be set before.
        state_.offset = std::clamp(state_.offset, 0.0f, max_offset());
    }
    void draw(DrawContext& ctx, Cursor cursor) override {
        const pick_list_types::MenuStyle s = list_.resolved_menu_style(ctx.theme);
        ctx.renderer.fill_quad(Quad{bounds_, s.background, s.border, {}});
        // Either the keys or the pointer decide the highlighted row, whichever moved last; when
        // they give none, the selected row is highlighted.
        const std::optional<std::size_t> hot = state_.keyboard ? state_.key_index : item_at(cursor);
        ctx.renderer.push_clip(bounds_);
        const std::size_t n = list_.labels().size();
        // Starts at the first row in view and stops at the menu's lower edge, so a long list costs
        // no more to draw than a short one. With rows of 30 and an offset of 75 it starts at row
        // 2, of which the upper 15 are clipped.
        const auto first = static_cast<std::size_t>(std::max(0.0f, state_.offset / item_h_));
        for (std::size_t i = first; i < n; ++i) {
            const Rect item = item_rect(i);
            if (item.y >= bounds_.bottom()) break;
            const bool highlighted = hot ? *hot == i : list_.selected() == i;
            if (highlighted) ctx.renderer.fill_quad(Quad{item, s.selected_background, {}, {}});
            const Padding& p = list_.padding();
            TextStyle ts{text_size_, line_height_of(text_size_), highlighted ? s.selected_text_color : s.text_color,
                         Alignment::Start, Alignment::Center, Wrapping::None};
            ctx.renderer.draw_text(list_.labels()[i],
                                   {item.x + p.left, item.y + p.top, item.width - p.horizontal(), item.height - p.vertical()},
                                   ts);
        }
        // Drawn after the rows so that it lies over them.
        if (scrolls()) {
            const Color c = state_.grab || cursor.is_over(bar_area()) ? s.text_color : s.text_color.scale_alpha(0.5f);
            ctx.renderer.fill_quad(Quad{scroller(), c, Border{{}, 0, 2}, {}});
        }
        ctx.renderer.pop_clip();
    }
    EventStatus on_event(const Event& e, Cursor cursor, Shell& shell) override {
        // A drag comes before everything else and follows the pointer even outside the menu, until
        // the left button is released. Other events go on to the handling below.
        if (state_.grab) {
            if (const auto* m = std::get_if<event::CursorMoved>(&e)) {
                const Rect sc = scroller();
                const float travel = bounds_.height - sc.height;
                if (travel > 0) {
                    // The reverse of `scroller()`: the scroller's top as a share of its travel
                    // gives the offset. With a menu 200 high and content of 800, the scroller is
                    // 50, its travel 150 and the largest offset 600; a pointer 95 below the top
                    // with a grab of 20 gives 75 / 150 * 600 = 300.
                    state_.offset = std::clamp((m->position.y - bounds_.y - *state_.grab) / travel * max_offset(), 0.0f,
                                               max_offset());
                }
                shell.request_redraw();
                return EventStatus::Captured;
            }
            if (const auto* r = std::get_if<event::ButtonReleased>(&e); r && r->button == MouseButton::Left) {
                state_.grab.reset();
                shell.request_redraw();
                return EventStatus::Captured;
            }
        }
        if (const auto* p = std::get_if<event::ButtonPressed>(&e); p && p->button == MouseButton::Left) {
            // The bar is tested before the rows, as it covers their right end.
            if (scrolls() && cursor.is_over(bar_area())) {
                const Rect sc = scroller();
                const float y = cursor.position->y;
                if (y >= sc.y && y < sc.bottom()) {
                    state_.grab = y - sc.y;
                } else {  // a press beside the scroller centres it there
                    // Grabbing it by the middle matches the offset set below, so a drag can go on
                    // from this same press without a jump.
                    state_.grab = sc.height / 2;
                    const float travel = bounds_.height - sc.height;
                    if (travel > 0) {
                        state_.offset = std::clamp((y - bounds_.y - sc.height / 2) / travel * max_offset(), 0.0f,
                                                   max_offset());
                    }
                }
                shell.request_redraw();
                return EventStatus::Captured;
            }
            // A press on no row falls through and ends as Ignored, which leaves closing the menu
            // to `PickList::on_event`.
            if (auto i = item_at(cursor)) {
                shell.publish(list_.select(*i));
                state_.open = false;
                return EventStatus::Captured;
            }
        }
        if (const auto* k = std::get_if<event::KeyPressed>(&e)) return on_key(*k, shell);
        if (const auto* w = std::get_if<event::WheelScrolled>(&e); w && cursor.is_over(bounds_)) {
            // A positive `dy` moves towards the first entry. Two lines make 120 pixels; an amount
            // not given in lines is taken as it is.
            const float delta = w->dy * (w->unit == ScrollUnit::Lines ? kPickListLine : 1.0f);
            const float before = state_.offset;
            state_.offset = std::clamp(state_.offset - delta, 0.0f, max_offset());
            if (state_.offset != before) shell.request_redraw();
            // Captured even when the offset is already at its end, so that the wheel does not
            // scroll something else as well.
            return EventStatus::Captured;
        }
        if (std::holds_alternative<event::CursorMoved>(e) && cursor.is_over(bounds_)) {
            // Moving the pointer takes the highlight back from the arrow keys. The flag is tested
            // before it is cleared, since only that change of hands asks for a redraw.
            if (state_.keyboard) shell.request_redraw();
            state_.keyboard = false;
            return EventStatus::Captured;
        }
        return EventStatus::Ignored;
    }
    // Escape closes; Up, Down, Page Up, Page Down, Home and End move through the entries; Enter
    // or Space chooses; Tab closes and lets the focus move on.
    EventStatus on_key(const event::KeyPressed& k, Shell& shell) {
        const std::size_t n = list_.labels().size();
        // Also drops a running drag and the keyboard highlight, so neither carries over into the
        // next opening.
        auto close = [&] {
            state_.open = false;
            state_.grab.reset();
            state_.keyboard = false;
            shell.request_redraw();
        };
        if (k.key == Key::Escape) {
            close();
            return EventStatus::Captured;
        }
        if (k.key == Key::Tab) {
            close();
            return EventStatus::Ignored;
        }
        if ((k.key == Key::Enter || k.key == Key::Space) && !k.modifiers.control && !k.modifiers.alt) {
            // When the arrow keys did not move last, this is the list's own selection and not the
            // row under the pointer.
            const std::optional<std::size_t> i = state_.keyboard ? state_.key_index : list_.selected();
            // The selection may lie past the end of the labels; then the menu closes without a
            // message.
            if (i && *i < n) shell.publish(list_.select(*i));
            close();
            return EventStatus::Captured;
        }
        // Past this point `n - 1` cannot wrap below zero and the division by the row height is
        // defined.
        if (n == 0 || item_h_ <= 0) return EventStatus::Ignored;
        // One row less than fit whole, so that a row stays in view as a landmark: a height of 200
        // with rows of 30 fits 6 and moves by 5. It is at least 1, so that a very low menu still
        // moves.
        const auto page = static_cast<std::size_t>(std::max(1.0f, std::floor(bounds_.height / item_h_) - 1));
        // `n` stands for having no starting row, and a selection past the end is treated the same.
        // Down then begins at the first entry and Up at the last.
        const std::size_t from = state_.keyboard && state_.key_index ? *state_.key_index
                                                                     : list_.selected().value_or(n);
        std::size_t to = 0;
        switch (k.key) {
            case Key::Down: to = from >= n ? 0 : std::min(n - 1, from + 1); break;
            case Key::Up: to = from >= n ? n - 1 : (from == 0 ? 0 : from - 1); break;
            // Stops at the ends without wrapping round. With 20 entries and a page of 5, Page Down
            // from 17 gives 19 and Page Up from 3 gives 0; the comparison before subtracting
            // matters because the indices are unsigned.
            case Key::PageDown: to = from >= n ? std::min(n - 1, page) : std::min(n - 1, from + page); break;
            case Key::PageUp: to = from >= n ? 0 : (from > page ? from - page : 0); break;
            case Key::Home: to = 0; break;
            case Key::End: to = n - 1; break;
            default: return EventStatus::Ignored;
        }
        state_.keyboard = true;
        state_.key_index = to;
        // Keep the entry in view.
        const float top = item_h_ * static_cast<float>(to);
        // Scrolls by the least that shows the whole row. With rows of 30, a height of 200 and an
        // offset of 0, row 8 spans 240 to 270 and moves the offset to 70.
        if (top < state_.offset) state_.offset = top;
        if (top + item_h_ > state_.offset + bounds_.height) state_.offset = top + item_h_ - bounds_.height;
        state_.offset = std::clamp(state_.offset, 0.0f, max_offset());
        shell.request_redraw();
        return EventStatus::Captured;
    }
    [[nodiscard]] bool is_over(Point p) const override { return bounds_.contains(p); }
    [[nodiscard]] MouseInteraction mouse_interaction(Cursor cursor) const override {
        if (!cursor.is_over(bounds_)) return MouseInteraction::None;
        // The scroll bar keeps the plain shape, as a press there chooses nothing.
        return scrolls() && cursor.is_over(bar_area()) ? MouseInteraction::Idle : MouseInteraction::Pointer;
    }

private:
    // Zero when all rows fit, which is also what `scrolls()` takes as having no bar.
    [[nodiscard]] float max_offset() const { return std::max(0.0f, content_h_ - bounds_.height); }
    [[nodiscard]] bool scrolls() const { return max_offset() > 0; }
    // Wider than the scroller drawn in it, by 2 on each side, and as high as the menu, so that
    // presses above and below the scroller count too.
    [[nodiscard]] Rect bar_area() const { return {bounds_.right() - kBarWidth - 4, bounds_.y, kBarWidth + 4, bounds_.height}; }
    [[nodiscard]] Rect scroller() const {
        // The scroller takes the same share of the menu as the menu does of its content: 200 of
        // 800 gives 50. The lower limit keeps it large enough to grab in long lists, and the outer
        // `min` keeps it inside a menu lower than that limit.
        const float h = std::min(bounds_.height, std::max(kMinScroller, bounds_.height * bounds_.height / content_h_));
        const float travel = bounds_.height - h;
        const float y = max_offset() > 0 ? bounds_.y + travel * state_.offset / max_offset() : bounds_.y;
        return {bounds_.right() - kBarWidth - 2, y, kBarWidth, h};
    }
    [[nodiscard]] Rect item_rect(std::size_t i) const {
        return {bounds_.x, bounds_.y + item_h_ * static_cast<float>(i) - state_.offset, bounds_.width, item_h_};
    }
    // The reverse of `item_rect`: with rows of 30 and an offset of 75, a pointer 50 below the
    // menu's top is on row 125 / 30, that is 4. Points on the bar or below the last row give none.
    [[nodiscard]] std::optional<std::size_t> item_at(Cursor cursor) const {
        if (!cursor.is_over(bounds_) || item_h_ <= 0) return std::nullopt;
        if (scrolls() && cursor.is_over(bar_area())) return std::nullopt;
        const auto i = static_cast<std::size_t>((cursor.position->y - bounds_.y + state_.offset) / item_h_);
        if (i >= list_.labels().size()) return std::nullopt;
        return i;
    }

    const PickList& list_;
    PickListState& state_;
    Rect field_;
    float text_size_;
    Rect bounds_{};
    float item_h_ = 0;
    float content_h_ = 0;
};

}  // namespace

pick_list_types::Style pick_list_types::default_style(const Theme& theme, Status status) {
    Style s;
    s.text_color = theme.text;
    s.placeholder_color = theme.muted;
    s.handle_color = theme.text;
    s.background = theme.background;
    s.border = {theme.border, 1, 2};
    // Hovered and Opened look alike here; a custom style can tell them apart by the status.
    if (status != Status::Active) s.border.color = theme.primary;
    return s;
}

pick_list_types::MenuStyle pick_list_types::default_menu_style(const Theme& theme) {
    return {theme.background, {theme.border, 1, 0}, theme.text, Color::white(), theme.primary};
}

Tag PickList::tag() const { return tag_of<PickListState>(); }
std::unique_ptr<WidgetState> PickList::make_state() const { return std::make_unique<PickListState>(); }

Node PickList::layout(StateNode&, const Limits& limits, LayoutContext& ctx) {
    const float size = text_size_.value_or(ctx.default_text_size);
    float widest = 0;
    // Labels are measured only when the width depends on them; for other widths `widest` stays 0
    // and the cost of measuring a long list is saved.
    if (width_.kind == Length::Kind::Shrink) {
        for (const std::string& l : labels_) {
            widest = std::max(widest, ctx.renderer.measure_text(l, size, line_height_of(size), kInfinity, Wrapping::None).width);
        }
        if (!placeholder_.empty()) {
            widest = std::max(widest,
                              ctx.renderer.measure_text(placeholder_, size, line_height_of(size), kInfinity, Wrapping::None).width);
        }
    }
    // Beyond the text this counts `size` for the handle and the left padding once more as a gap
    // before it. Text of 80 at size 16 with paddings of 10 gives 106 inside and 126 in all, of
    // which `draw` leaves 90 for the text.
    const Size intrinsic{widest + size + padding_.left, line_height_of(size)};
    const Size inner = limits.width(width_).shrink(padding_).resolve(width_, Shrink, intrinsic);
    return Node({inner.width + padding_.horizontal(), inner.height + padding_.vertical()});
}

void PickList::draw(const StateNode& state, DrawContext& ctx, const Node& node, Cursor cursor) const {
    const auto& st = state.as<PickListState>();
    pick_list_types::Status status = pick_list_types::Status::Active;
    // Being open wins over being hovered, so the field keeps its look while the pointer is on it.
    if (st.open) {
        status = pick_list_types::Status::Opened;
    } else if (cursor.is_over(node.bounds)) {
        status = pick_list_types::Status::Hovered;
    }
    const pick_list_types::Style s = style_ ? style_(ctx.theme, status) : pick_list_types::default_style(ctx.theme, status);
    const Rect& b = node.bounds;
    ctx.renderer.fill_quad(Quad{b, s.background, s.border, {}});
    const float size = text_size_.value_or(ctx.default_text_size);
    // An index past the end, as after the labels got fewer, shows the placeholder instead of
    // reading outside the vector.
    const bool has_value = selected_ && *selected_ < labels_.size();
    const std::string& label = has_value ? labels_[*selected_] : placeholder_;
    TextStyle ts{size, line_height_of(size), has_value ? s.text_color : s.placeholder_color, Alignment::Start,
                 Alignment::Center, Wrapping::None};
    const float room = b.width - padding_.horizontal() - size;
    // The clip ends where the handle's slot begins, so text cannot run under the handle; it is
    // popped before the handle and the focus ring are drawn.
    ctx.renderer.push_clip({b.x, b.y, std::max(0.0f, b.width - padding_.right - size), b.height});
    ctx.renderer.draw_text(cut_to_width(ctx.renderer, label, size, room),
                           {b.x + padding_.left, b.y + padding_.top, room, b.height - padding_.vertical()}, ts);
    ctx.renderer.pop_clip();
    draw_handle(ctx.renderer, b, padding_, size, s.handle_color);
    if (ctx.shell.is_focused(state) && ctx.shell.focus().visible && !st.open) draw_focus_ring(ctx, b, s.border.radius);
}

namespace {
// Used for both pointer and keys, so each opening starts alike: the selected entry is scrolled
// into view at the next layout, and the arrow keys start from it.
void open_menu(PickListState& st, std::optional<std::size_t> selected) {
    st.open = true;
    st.reveal = true;
    st.keyboard = false;
    st.key_index = selected;
}
}  // namespace

EventStatus PickList::on_event(StateNode& state, const Event& e, const Node& node, Cursor cursor, Shell& shell) {
    auto& st = state.as<PickListState>();
    if (const auto* p = std::get_if<event::ButtonPressed>(&e); p && p->button == MouseButton::Left) {
        // Tested before the field's own bounds, so a press on the field of an open list closes it
        // and does not open it again.
        if (st.open) {  // a press outside the open menu closes it and goes nowhere else
            st.open = false;
            shell.take_focus(state);
            return EventStatus::Captured;
        }
        if (cursor.is_over(node.bounds)) {
            open_menu(st, selected_);
            shell.take_focus(state);
            return EventStatus::Captured;
        }
    }
    return EventStatus::Ignored;
}

// Works on the closed field only; while the menu is open its own `on_key` handles the keys. Space,
// F4 or Alt with Up or Down opens the menu, and the plain arrows, Home and End change the choice
// without opening it.
EventStatus PickList::on_focused_key(StateNode& state, const event::KeyPressed& k, const Node&, Shell& shell) {
    auto& st = state.as<PickListState>();
    const Modifiers& m = k.modifiers;
    // Returning on an empty list also keeps `n - 1` below from wrapping.
    if (st.open || labels_.empty() || m.control || m.logo) return EventStatus::Ignored;
    const bool open = (k.key == Key::Space && !m.alt && !m.shift) || (k.key == Key::F4 && !m.alt) ||
                      (m.alt && (k.key == Key::Down || k.key == Key::Up));
    if (open) {
        open_menu(st, selected_);
        shell.request_redraw();
        return EventStatus::Captured;
    }
    // The combinations with Alt that open the menu are already handled, so any other use of Alt or
    // Shift is left to others.
    if (m.alt || m.shift) return EventStatus::Ignored;
    const std::size_t n = labels_.size();
    const bool chosen = selected_ && *selected_ < n;
    std::size_t to = 0;
    switch (k.key) {
        // Without a valid choice both Up and Down go to the first entry, whereas Up in the open
        // menu then goes to the last.
        case Key::Down: to = chosen ? std::min(n - 1, *selected_ + 1) : 0; break;
        case Key::Up: to = chosen ? (*selected_ == 0 ? 0 : *selected_ - 1) : 0; break;
        case Key::Home: to = 0; break;
        case Key::End: to = n - 1; break;
        default: return EventStatus::Ignored;
    }
    // At the end of the list the key changes nothing, so no message goes out, but it is still
    // captured: with 5 labels and 4 selected, Down gives 4 again.
    if (!chosen || to != *selected_) shell.publish(on_select_(to));
    return EventStatus::Captured;
}

MouseInteraction PickList::mouse_interaction(const StateNode&, const Node& node, Cursor cursor) const {
    return cursor.is_over(node.bounds) ? MouseInteraction::Pointer : MouseInteraction::None;
}

void PickList::collect_overlays(StateNode& state, const Node& node, Vector translation,
                                std::vector<std::unique_ptr<Overlay>>& out) {
    auto& st = state.as<PickListState>();
    if (!st.open || labels_.empty()) return;
    // The menu compares the field's edges with the viewport's, so the bounds are translated first.
    // It refers to this widget and its state and must not be used after either is gone.
    out.push_back(std::make_unique<Menu>(*this, st, node.bounds.translated(translation), text_size_.value_or(16)));
}

void PickList::describe(Description& d) const {
    d.kind = "pick_list";
    // Falls back to the placeholder just as `draw` does, so the description matches what the field
    // shows.
    d.text = selected_ && *selected_ < labels_.size() ? labels_[*selected_] : placeholder_;
}

}  // namespace melvora::ui
