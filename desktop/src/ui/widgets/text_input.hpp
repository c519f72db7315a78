#pragma once

#include "ui/core/builder.hpp"
#include "ui/core/widget.hpp"

#include <functional>
#include <optional>
#include <string>

namespace melvora::ui {

namespace text_input_types {
enum class Status : std::uint8_t { Active, Hovered, Focused, Disabled };
struct Style {
    Color background = Color::white();
    Border border;
    Color icon = Color::hex(0x7C889E);
    Color placeholder = Color::hex(0x7C889E);
    Color value = Color::black();
    Color selection = Color::hex(0xB4D5FE);
};
using StyleFn = std::function<Style(const Theme&, Status)>;
[[nodiscard]] Style default_style(const Theme& theme, Status status);
}  // namespace text_input_types

/// A one-line text field. Without `on_input` it is disabled.
class TextInput final : public Widget {
public:
    using Status = text_input_types::Status;
    using Style = text_input_types::Style;
    using StyleFn = text_input_types::StyleFn;
    /// The look used when no style is given.
    [[nodiscard]] static Style default_style(const Theme& t, Status s) { return text_input_types::default_style(t, s); }

    TextInput(std::string placeholder, std::string value)
        : placeholder_(std::move(placeholder)), value_(std::move(value)) {}

    /// `f(new_text)` gives the message published for every edit, with the whole new text.
    template <typename F>
    TextInput&& on_input(F f) && {
        on_input_ = [f = std::move(f)](std::string s) mutable { return to_any_message(f, std::move(s)); };
        return std::move(*this);
    }
    template <typename F>
    TextInput& on_input(F f) & {
        on_input_ = [f = std::move(f)](std::string s) mutable { return to_any_message(f, std::move(s)); };
        return *this;
    }
    /// Published when Enter is pressed in the focused field.
    template <typename M>
    TextInput&& on_submit(M m) && {
        on_submit_ = AnyMessage(std::move(m));
        return std::move(*this);
    }
    MELVORA_UI_SETTER(TextInput, secure, bool, secure_)
    MELVORA_UI_SETTER(TextInput, size, float, size_)
    /// Line height as a factor of the size.
    MELVORA_UI_SETTER(TextInput, line_height, float, line_height_)
    MELVORA_UI_SETTER(TextInput, padding, Padding, padding_)
    MELVORA_UI_SETTER(TextInput, width, Length, width_)
    MELVORA_UI_SETTER(TextInput, style, text_input_types::StyleFn, style_)
    /// The name focus requests use ("login.username").
    MELVORA_UI_SETTER(TextInput, id, std::string, id_)

    [[nodiscard]] bool enabled() const { return static_cast<bool>(on_input_); }
    [[nodiscard]] Length width() const override { return width_; }
    [[nodiscard]] Length height() const override { return Shrink; }
    [[nodiscard]] Tag tag() const override;
    [[nodiscard]] std::unique_ptr<WidgetState> make_state() const override;

    [[nodiscard]] Node layout(StateNode& state, const Limits& limits, LayoutContext& ctx) override;
    void draw(const StateNode& state, DrawContext& ctx, const Node& node, Cursor cursor) const override;
    EventStatus on_event(StateNode& state, const Event& e, const Node& node, Cursor cursor, Shell& shell) override;
    [[nodiscard]] MouseInteraction mouse_interaction(const StateNode& state, const Node& node,
                                                     Cursor cursor) const override;
    [[nodiscard]] bool pointer_bound() const override { return true; }
    [[nodiscard]] bool opens_overlays() const override { return false; }
    void describe(Description& d) const override {
        d.kind = "text_input";
        d.text = value_.empty() ? placeholder_ : value_;
        d.enabled = enabled();
    }
    [[nodiscard]] bool focusable() const override { return enabled(); }
    [[nodiscard]] bool is_field() const override { return true; }
    /// The editor's own keys (caret moves, deletions, undo, the clipboard) are captured: they go to
    /// the text and nowhere else.
    EventStatus on_focused_key(StateNode& state, const event::KeyPressed& k, const Node& node, Shell& shell) override;
    [[nodiscard]] std::string_view id() const override { return id_; }
    /// A field keeps its state (its edit, the focus) by its id, else by its placeholder.
    [[nodiscard]] std::string_view key() const override { return id_.empty() ? std::string_view(placeholder_) : std::string_view(id_); }
    [[nodiscard]] const std::string& placeholder() const { return placeholder_; }
    [[nodiscard]] const std::string& value() const { return value_; }

private:
    std::string placeholder_;
    std::string value_;
    std::function<AnyMessage(std::string)> on_input_;
    std::optional<AnyMessage> on_submit_;
    bool secure_ = false;
    std::optional<float> size_;
    float line_height_ = 1.3f;
    Padding padding_{5};
    Length width_ = Fill;
    text_input_types::StyleFn style_;
    std::string id_;
};

[[nodiscard]] inline TextInput text_input(std::string placeholder, std::string value) {
    return {std::move(placeholder), std::move(value)};
}

}  // namespace melvora::ui
