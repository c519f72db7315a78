/*
 * Lays out and draws a one-line field whose editing is done by the renderer's text editor. Each
 * draw hands the editor a request with the value, colours and focus, and gets back what the user
 * did, which is turned into focus changes and messages. The event methods do not edit: they claim
 * presses and editing keys so that other widgets do not act on them too. The state kept between
 * frames holds the identity that ties the requests to one editor.
 */
#include "ui/widgets/text_input.hpp"

#include "ui/core/draw_helpers.hpp"

#include <atomic>

namespace melvora::ui {

namespace {
// Counts up atomically from 1, so two states never share an id, even if made on different threads.
std::uint64_t next_id() {
    static std::atomic<std::uint64_t> counter{1};
    return counter++;
}

// The id is drawn once per state, so the editor sees the same one for as long as the state lives.
// `last_emitted` is mutable because drawing gets a const state yet lends the editor a pointer to
// it.
struct TextInputState final : WidgetState {
    std::uint64_t id = next_id();
    mutable std::string last_emitted;
};
}  // namespace

// Active and Disabled share the plain border; only hover and focus recolour it.
text_input_types::Style text_input_types::default_style(const Theme& theme, Status status) {
    Style s;
    s.background = theme.background;
    s.value = theme.text;
    s.placeholder = theme.muted;
    s.icon = theme.muted;
    s.selection = theme.primary.scale_alpha(0.3f);
    s.border = {theme.border, 1, 2};
    if (status == Status::Hovered) s.border.color = theme.text;
    if (status == Status::Focused) s.border.color = theme.primary;
    return s;
}

Tag TextInput::tag() const { return tag_of<TextInputState>(); }
std::unique_ptr<WidgetState> TextInput::make_state() const { return std::make_unique<TextInputState>(); }

Node TextInput::layout(StateNode&, const Limits& limits, LayoutContext& ctx) {
    const float size = size_.value_or(ctx.default_text_size);
    const float lh = size * line_height_;
    const Padding pad = padding_.fit({}, limits.max());
    const Limits l = limits.width(width_).shrink(pad);
    // The height is fixed to one line, whatever the value: size 10 at 1.3 gives 13, and 5 of
    // padding above and below makes the field 23 high.
    const Size text_bounds = l.resolve(width_, Fixed(lh), {0, lh});
    Node text(text_bounds);
    text.move_to({pad.left, pad.top});
    Nodes kids;
    kids.push_back(std::move(text));
    return Node({text_bounds.width + pad.horizontal(), text_bounds.height + pad.vertical()}, std::move(kids));
}

void TextInput::draw(const StateNode& state, DrawContext& ctx, const Node& node, Cursor cursor) const {
    const auto& st = state.as<TextInputState>();
    const float size = size_.value_or(ctx.default_text_size);
    const bool hovered = cursor.is_over(node.bounds);
    // A field that lost its `on_input` is drawn unfocused even if the shell still holds focus on
    // it.
    const bool focused = enabled() && ctx.shell.is_focused(state);
    TextEditRequest req;
    req.id = st.id;
    req.bounds = node.children[0].bounds;
    req.value = value_;
    req.placeholder = placeholder_;
    req.size = size;
    req.line_height = size * line_height_;
    req.secure = secure_;
    req.enabled = enabled();
    // A focused field keeps the pointer even where the cursor is blocked.
    req.pointer_allowed = !cursor.blocked || focused;
    req.last_emitted = &st.last_emitted;
    req.focused = focused;
    req.select_all = focused && ctx.shell.focus().select;
    text_input_types::Status status = text_input_types::Status::Active;
    if (!enabled()) {
        status = text_input_types::Status::Disabled;
    } else if (focused) {
        status = text_input_types::Status::Focused;
    } else if (hovered) {
        status = text_input_types::Status::Hovered;
    }
    const text_input_types::Style s = style_ ? style_(ctx.theme, status) : text_input_types::default_style(ctx.theme, status);
    // The box goes first, so the editor's text lands on top of it.
    draw_box(ctx.renderer, node.bounds, s.background, s.border, {});
    req.value_color = s.value;
    req.placeholder_color = s.placeholder;
    req.selection_color = s.selection;
    const TextEditResult result = ctx.renderer.edit_text(req);
    // The editor took a press the tree did not see: the field takes the focus.
    if (enabled() && result.pressed && !focused) {
        ctx.shell.take_focus(state);
        ctx.shell.request_redraw();
    }
    // The change is published before the submit, so when one frame brings both, the new text
    // arrives ahead of the submit message.
    if (enabled() && result.changed) ctx.shell.publish(on_input_(result.text));
    if (enabled() && result.submitted && on_submit_) ctx.shell.publish(*on_submit_);
}

EventStatus TextInput::on_event(StateNode& state, const Event& e, const Node& node, Cursor cursor, Shell& shell) {
    // Presses on the field belong to the text editor; they must not reach widgets below.
    if (const auto* p = std::get_if<event::ButtonPressed>(&e); p && cursor.is_over(node.bounds)) {
        // Only the left button focuses, but every button is captured, also on a disabled field.
        if (p->button == MouseButton::Left && enabled()) shell.take_focus(state);
        return EventStatus::Captured;
    }
    return EventStatus::Ignored;
}

EventStatus TextInput::on_focused_key(StateNode&, const event::KeyPressed& k, const Node&, Shell&) {
    const Modifiers& m = k.modifiers;
    switch (k.key) {
        case Key::Backspace:
        case Key::Delete:
        case Key::Home:
        case Key::End:
        case Key::Left:
        case Key::Right:
            // Shift and Control variants are captured too, such as a word-wise caret move; with
            // Alt or the logo key they are left to others.
            return m.alt || m.logo ? EventStatus::Ignored : EventStatus::Captured;
        case Key::Character:
            // Only Control with one of these lower-case letters is claimed. The size test comes
            // first because `text` may be empty, and other characters are reported as ignored.
            if (m.control && !m.alt && !m.logo && k.text.size() == 1 && std::string_view("zyacvx").find(k.text[0]) != std::string_view::npos)
                return EventStatus::Captured;
            return EventStatus::Ignored;
        default: return EventStatus::Ignored;
    }
}

MouseInteraction TextInput::mouse_interaction(const StateNode&, const Node& node, Cursor cursor) const {
    if (!cursor.is_over(node.bounds)) return MouseInteraction::None;
    // A disabled field answers Idle rather than None, which is kept for a pointer outside it.
    return enabled() ? MouseInteraction::Text : MouseInteraction::Idle;
}

}  // namespace melvora::ui
