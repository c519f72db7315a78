/*
 * Declares a checkbox widget, its styles and a helper that builds one. The label and checked state
 * are fixed at construction, while the chained setters fill in sizes, style and the toggle
 * handler. That handler also decides whether the widget is enabled, which in turn governs focus,
 * input and the disabled look. layout, drawing and event handling read these fields and do not
 * change them.
 */
#pragma once

#include "ui/core/builder.hpp"
#include "ui/core/widget.hpp"

#include <functional>
#include <optional>
#include <string>

namespace melvora::ui {

namespace checkbox_types {
// There is no pressed status, as the toggle happens on the press itself.
enum class Status : std::uint8_t { Active, Hovered, Disabled };
struct Style {
    Color background = Color::white();
    Color icon = Color::white();
    Border border;
    // When empty, the label takes the text colour of the drawing context.
    std::optional<Color> text_color;
};
/// Evaluated with the status and whether the box is checked.
using StyleFn = std::function<Style(const Theme&, Status, bool checked)>;
[[nodiscard]] Style default_style(const Theme& theme, Status status, bool checked);
}  // namespace checkbox_types

/// A box with a label; pressing it publishes the toggled value. Without `on_toggle` it is disabled.
class Checkbox final : public Widget {
public:
    using Status = checkbox_types::Status;
    using Style = checkbox_types::Style;
    using StyleFn = checkbox_types::StyleFn;
    /// The look used when no style is given.
    [[nodiscard]] static Style default_style(const Theme& t, Status s, bool checked) { return checkbox_types::default_style(t, s, checked); }

    Checkbox(std::string label, bool checked) : label_(std::move(label)), checked_(checked) {}

    /// `f(new_value)` gives the message published on a press.
    template <typename F>
    Checkbox&& on_toggle(F f) && {
        // The lambda is mutable so that f may be a callable that changes its own state. Storing it
        // is what makes enabled() true.
        on_toggle_ = [f = std::move(f)](bool v) mutable { return to_any_message(f, v); };
        return std::move(*this);
    }
    MELVORA_UI_SETTER(Checkbox, size, float, size_)
    MELVORA_UI_SETTER(Checkbox, spacing, float, spacing_)
    MELVORA_UI_SETTER(Checkbox, text_size, float, text_size_)
    MELVORA_UI_SETTER(Checkbox, width, Length, width_)
    MELVORA_UI_SETTER(Checkbox, style, checkbox_types::StyleFn, style_)
    /// The name focus requests use.
    MELVORA_UI_SETTER(Checkbox, id, std::string, id_)

    [[nodiscard]] bool enabled() const { return static_cast<bool>(on_toggle_); }
    [[nodiscard]] Length width() const override { return width_; }
    [[nodiscard]] Node layout(StateNode& state, const Limits& limits, LayoutContext& ctx) override;
    void draw(const StateNode& state, DrawContext& ctx, const Node& node, Cursor cursor) const override;
    EventStatus on_event(StateNode& state, const Event& e, const Node& node, Cursor cursor, Shell& shell) override;
    [[nodiscard]] MouseInteraction mouse_interaction(const StateNode& state, const Node& node,
                                                     Cursor cursor) const override;
    // True without checking a layout, because mouse_interaction asks for the pointer look only
    // over the node's bounds. A container's held_inside relies on this.
    [[nodiscard]] bool pointer_bound() const override { return true; }
    [[nodiscard]] bool opens_overlays() const override { return false; }
    void describe(Description& d) const override {
        d.kind = "checkbox";
        d.text = label_;
        d.enabled = enabled();
    }
    // A disabled box takes no focus, in line with on_focused_key, which ignores keys then.
    [[nodiscard]] bool focusable() const override { return enabled(); }
    // Marks the box as a field, the kind of widget a focus request naming a container looks for.
    [[nodiscard]] bool is_field() const override { return true; }
    [[nodiscard]] std::string_view id() const override { return id_; }
    /// Space toggles the focused box.
    EventStatus on_focused_key(StateNode& state, const event::KeyPressed& k, const Node& node, Shell& shell) override;

private:
    std::string label_;
    // The state to show; handlers publish its opposite and leave it alone.
    bool checked_;
    // Empty means disabled, so test enabled() before calling it.
    std::function<AnyMessage(bool)> on_toggle_;
    // Side of the square box, used for both its width and height.
    float size_ = 16;
    float spacing_ = 8;
    // When empty, layout and draw both fall back to the context's default text size.
    std::optional<float> text_size_;
    Length width_ = Shrink;
    // When empty, draw uses checkbox_types::default_style.
    checkbox_types::StyleFn style_;
    std::string id_;
};

// The braced return needs the two-argument constructor to stay non-explicit.
[[nodiscard]] inline Checkbox checkbox(std::string label, bool checked) { return {std::move(label), checked}; }

}  // namespace melvora::ui
