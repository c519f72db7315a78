#pragma once

#include "ui/core/builder.hpp"
#include "ui/core/widget.hpp"

#include <functional>
#include <optional>
#include <string>

namespace melvora::ui {

namespace button_types {
enum class Status : std::uint8_t { Active, Hovered, Pressed, Disabled };
struct Style {
    std::optional<Color> background;
    Color text_color = Color::black();
    Border border;
    Shadow shadow;
    bool snap = true;
};
using StyleFn = std::function<Style(const Theme&, Status)>;
/// The look of a button without a style of its own.
[[nodiscard]] Style default_style(const Theme& theme, Status status);
}  // namespace button_types

/// Any content that publishes a message when pressed; without a message it is drawn disabled.
class Button final : public Widget {
public:
    using Status = button_types::Status;
    using Style = button_types::Style;
    using StyleFn = button_types::StyleFn;
    /// The look used when no style is given.
    [[nodiscard]] static Style default_style(const Theme& t, Status s) { return button_types::default_style(t, s); }

    explicit Button(Element content) { content_.push_back(std::move(content)); }

    /// Publishes `m` on every press.
    template <typename M>
    Button&& on_press(M m) && {
        on_press_ = AnyMessage(std::move(m));
        return std::move(*this);
    }
    template <typename M>
    Button& on_press(M m) & {
        on_press_ = AnyMessage(std::move(m));
        return *this;
    }
    /// Publishes `m` when present, else the button is disabled.
    template <typename M>
    Button&& on_press_maybe(std::optional<M> m) && {
        if (m) on_press_ = AnyMessage(std::move(*m));
        return std::move(*this);
    }
    MELVORA_UI_SETTER(Button, padding, Padding, padding_)
    MELVORA_UI_SETTER(Button, width, Length, width_)
    MELVORA_UI_SETTER(Button, height, Length, height_)
    MELVORA_UI_SETTER(Button, style, button_types::StyleFn, style_)
    /// The name focus requests use.
    MELVORA_UI_SETTER(Button, id, std::string, id_)

    [[nodiscard]] bool enabled() const { return on_press_.has_value(); }
    [[nodiscard]] Length width() const override { return width_; }
    [[nodiscard]] Length height() const override { return height_; }
    [[nodiscard]] std::span<Element> children() override { return content_; }
    [[nodiscard]] bool pointer_bound() const override { return bound_; }
    [[nodiscard]] bool opens_overlays() const override { return content_[0]->opens_overlays(); }
    [[nodiscard]] Tag tag() const override;
    [[nodiscard]] std::unique_ptr<WidgetState> make_state() const override;

    [[nodiscard]] Node layout(StateNode& state, const Limits& limits, LayoutContext& ctx) override;
    void draw(const StateNode& state, DrawContext& ctx, const Node& node, Cursor cursor) const override;
    EventStatus on_event(StateNode& state, const Event& e, const Node& node, Cursor cursor, Shell& shell) override;
    [[nodiscard]] MouseInteraction mouse_interaction(const StateNode& state, const Node& node,
                                                     Cursor cursor) const override;
    void describe(Description& d) const override {
        d.kind = "button";
        d.enabled = enabled();
    }
    [[nodiscard]] bool focusable() const override { return enabled(); }
    [[nodiscard]] std::string_view id() const override { return id_; }
    /// Space or Enter presses the focused button.
    EventStatus on_focused_key(StateNode& state, const event::KeyPressed& k, const Node& node, Shell& shell) override;

private:
    std::vector<Element> content_;
    bool bound_ = false;  ///< every layout held a pointer-bound content inside the button
    bool laid_ = false;
    std::optional<AnyMessage> on_press_;
    Padding padding_{5, 10};
    Length width_ = Shrink;
    Length height_ = Shrink;
    button_types::StyleFn style_;
    std::string id_;
};

[[nodiscard]] inline Button button(Element content) { return Button(std::move(content)); }

}  // namespace melvora::ui
