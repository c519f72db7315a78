#include "ui/widgets/pick_list.hpp"

#include "ui/core/draw_helpers.hpp"
#include "ui/core/path.hpp"

namespace melvora::ui {

namespace {

struct PickListState final : WidgetState {
    bool open = false;
    std::optional<std::size_t> hovered;
};

float line_height_of(float size) { return size * 1.3f; }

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

class Menu final : public Overlay {
public:
    Menu(const PickList& list, PickListState& state, Rect field, float text_size)
        : list_(list), state_(state), field_(field), text_size_(text_size) {}

    void layout(LayoutContext&, Size viewport) override {
        const float item_h = line_height_of(text_size_) + list_.padding().vertical();
        const float h = item_h * static_cast<float>(list_.labels().size());
        item_h_ = item_h;
        float y = field_.bottom();
        if (y + h > viewport.height && field_.y - h >= 0) y = field_.y - h;
        bounds_ = {field_.x, y, field_.width, h};
    }
    void draw(DrawContext& ctx, Cursor cursor) override {
        const pick_list_types::MenuStyle s = list_.resolved_menu_style(ctx.theme);
        ctx.renderer.fill_quad(Quad{bounds_, s.background, s.border, {}});
        const std::optional<std::size_t> hot = item_at(cursor);
        for (std::size_t i = 0; i < list_.labels().size(); ++i) {
            const Rect item{bounds_.x, bounds_.y + item_h_ * static_cast<float>(i), bounds_.width, item_h_};
            const bool highlighted = hot ? *hot == i : list_.selected() == i;
            if (highlighted) ctx.renderer.fill_quad(Quad{item, s.selected_background, {}, {}});
            const Padding& p = list_.padding();
            TextStyle ts{text_size_, line_height_of(text_size_), highlighted ? s.selected_text_color : s.text_color,
                         Alignment::Start, Alignment::Center, Wrapping::None};
            ctx.renderer.draw_text(list_.labels()[i],
                                   {item.x + p.left, item.y + p.top, item.width - p.horizontal(), item.height - p.vertical()},
                                   ts);
        }
    }
    EventStatus on_event(const Event& e, Cursor cursor, Shell& shell) override {
        if (const auto* p = std::get_if<event::ButtonPressed>(&e); p && p->button == MouseButton::Left) {
            if (auto i = item_at(cursor)) {
                shell.publish(list_.select(*i));
                state_.open = false;
                return EventStatus::Captured;
            }
        }
        if (std::holds_alternative<event::CursorMoved>(e) && cursor.is_over(bounds_)) return EventStatus::Captured;
        if (std::holds_alternative<event::WheelScrolled>(e) && cursor.is_over(bounds_)) return EventStatus::Captured;
        return EventStatus::Ignored;
    }
    [[nodiscard]] bool is_over(Point p) const override { return bounds_.contains(p); }
    [[nodiscard]] MouseInteraction mouse_interaction(Cursor cursor) const override {
        return cursor.is_over(bounds_) ? MouseInteraction::Pointer : MouseInteraction::None;
    }

private:
    [[nodiscard]] std::optional<std::size_t> item_at(Cursor cursor) const {
        if (!cursor.is_over(bounds_) || item_h_ <= 0) return std::nullopt;
        const auto i = static_cast<std::size_t>((cursor.position->y - bounds_.y) / item_h_);
        if (i >= list_.labels().size()) return std::nullopt;
        return i;
    }

    const PickList& list_;
    PickListState& state_;
    Rect field_;
    float text_size_;
    Rect bounds_{};
    float item_h_ = 0;
};

}  // namespace

pick_list_types::Style pick_list_types::default_style(const Theme& theme, Status status) {
    Style s;
    s.text_color = theme.text;
    s.placeholder_color = theme.muted;
    s.handle_color = theme.text;
    s.background = theme.background;
    s.border = {theme.border, 1, 2};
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
    if (width_.kind == Length::Kind::Shrink) {
        for (const std::string& l : labels_) {
            widest = std::max(widest, ctx.renderer.measure_text(l, size, line_height_of(size), kInfinity, Wrapping::None).width);
        }
        if (!placeholder_.empty()) {
            widest = std::max(widest,
                              ctx.renderer.measure_text(placeholder_, size, line_height_of(size), kInfinity, Wrapping::None).width);
        }
    }
    const Size intrinsic{widest + size + padding_.left, line_height_of(size)};
    const Size inner = limits.width(width_).shrink(padding_).resolve(width_, Shrink, intrinsic);
    return Node({inner.width + padding_.horizontal(), inner.height + padding_.vertical()});
}

void PickList::draw(const StateNode& state, DrawContext& ctx, const Node& node, Cursor cursor) const {
    const auto& st = state.as<PickListState>();
    pick_list_types::Status status = pick_list_types::Status::Active;
    if (st.open) {
        status = pick_list_types::Status::Opened;
    } else if (cursor.is_over(node.bounds)) {
        status = pick_list_types::Status::Hovered;
    }
    const pick_list_types::Style s = style_ ? style_(ctx.theme, status) : pick_list_types::default_style(ctx.theme, status);
    const Rect& b = node.bounds;
    ctx.renderer.fill_quad(Quad{b, s.background, s.border, {}});
    const float size = text_size_.value_or(ctx.default_text_size);
    const bool has_value = selected_ && *selected_ < labels_.size();
    const std::string& label = has_value ? labels_[*selected_] : placeholder_;
    TextStyle ts{size, line_height_of(size), has_value ? s.text_color : s.placeholder_color, Alignment::Start,
                 Alignment::Center, Wrapping::None};
    ctx.renderer.push_clip({b.x, b.y, std::max(0.0f, b.width - padding_.right - size), b.height});
    ctx.renderer.draw_text(label, {b.x + padding_.left, b.y + padding_.top, b.width - padding_.horizontal() - size,
                                   b.height - padding_.vertical()},
                           ts);
    ctx.renderer.pop_clip();
    draw_handle(ctx.renderer, b, padding_, size, s.handle_color);
}

EventStatus PickList::on_event(StateNode& state, const Event& e, const Node& node, Cursor cursor, Shell&) {
    auto& st = state.as<PickListState>();
    if (const auto* p = std::get_if<event::ButtonPressed>(&e); p && p->button == MouseButton::Left) {
        if (st.open) {
            st.open = false;
            return EventStatus::Captured;
        }
        if (cursor.is_over(node.bounds)) {
            st.open = true;
            return EventStatus::Captured;
        }
    }
    return EventStatus::Ignored;
}

MouseInteraction PickList::mouse_interaction(const StateNode&, const Node& node, Cursor cursor) const {
    return cursor.is_over(node.bounds) ? MouseInteraction::Pointer : MouseInteraction::None;
}

void PickList::collect_overlays(StateNode& state, const Node& node, Vector translation,
                                std::vector<std::unique_ptr<Overlay>>& out) {
    auto& st = state.as<PickListState>();
    if (!st.open || labels_.empty()) return;
    out.push_back(std::make_unique<Menu>(*this, st, node.bounds.translated(translation), text_size_.value_or(16)));
}

void PickList::describe(Description& d) const {
    d.kind = "pick_list";
    d.text = selected_ && *selected_ < labels_.size() ? labels_[*selected_] : placeholder_;
}

}  // namespace melvora::ui
