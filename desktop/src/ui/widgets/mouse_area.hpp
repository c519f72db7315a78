/*
 * Declares a wrapper that is set up by chained calls on a temporary, each storing one message or
 * callback and handing the same object on. The setters return a reference to that temporary, so
 * the chain's result has to be moved into an `Element` or a named value within the same
 * expression. Events later read the slots; an empty one means that the area does not react to that
 * event.
 */
#pragma once

#include "ui/core/builder.hpp"
#include "ui/core/widget.hpp"

#include <functional>
#include <optional>

namespace melvora::ui {

/// Publishes messages for pointer activity over its content.
class MouseArea final : public Widget {
public:
    // The vector gets its one element here and keeps it: the other methods use `content_[0]`
    // unchecked, and `children()` can hand the vector out as a span.
    explicit MouseArea(Element content) { content_.push_back(std::move(content)); }

    template <typename M> MouseArea&& on_press(M m) && { return set(on_press_, std::move(m)); }
    template <typename M> MouseArea&& on_release(M m) && { return set(on_release_, std::move(m)); }
    template <typename M> MouseArea&& on_right_press(M m) && { return set(on_right_press_, std::move(m)); }
    template <typename M> MouseArea&& on_middle_press(M m) && { return set(on_middle_press_, std::move(m)); }
    template <typename M> MouseArea&& on_enter(M m) && { return set(on_enter_, std::move(m)); }
    template <typename M> MouseArea&& on_exit(M m) && { return set(on_exit_, std::move(m)); }
    /// `f(position)` (relative to the area) gives the message for each move over it.
    template <typename F>
    MouseArea&& on_move(F f) && {
        // The lambda owns `f`, and is mutable so that `f` may change its own state from one move
        // to the next. Whatever `f` refers to must outlive the widget.
        on_move_ = [f = std::move(f)](Point p) mutable { return to_any_message(f, p); };
        return std::move(*this);
    }
    MELVORA_UI_SETTER(MouseArea, interaction, MouseInteraction, interaction_)

    [[nodiscard]] Length width() const override { return content_[0]->width(); }
    [[nodiscard]] Length height() const override { return content_[0]->height(); }
    [[nodiscard]] std::span<Element> children() override { return content_; }
    [[nodiscard]] Tag tag() const override;
    [[nodiscard]] std::unique_ptr<WidgetState> make_state() const override;

    [[nodiscard]] Node layout(StateNode& state, const Limits& limits, LayoutContext& ctx) override;
    void draw(const StateNode& state, DrawContext& ctx, const Node& node, Cursor cursor) const override;
    EventStatus on_event(StateNode& state, const Event& e, const Node& node, Cursor cursor, Shell& shell) override;
    [[nodiscard]] MouseInteraction mouse_interaction(const StateNode& state, const Node& node,
                                                     Cursor cursor) const override;
    void describe(Description& d) const override { d.kind = "mouse_area"; }

private:
    template <typename M>
    MouseArea&& set(std::optional<AnyMessage>& slot, M m) {
        // Setting the same handler twice keeps the later message.
        slot = AnyMessage(std::move(m));
        return std::move(*this);
    }

    std::vector<Element> content_;
    std::optional<AnyMessage> on_press_, on_release_, on_right_press_, on_middle_press_, on_enter_, on_exit_;
    // Called anew for each move, unlike the fixed messages above, since its result depends on the
    // position.
    std::function<AnyMessage(Point)> on_move_;
    // Used only over the area and when the content asks for no shape of its own.
    MouseInteraction interaction_ = MouseInteraction::None;
};

[[nodiscard]] inline MouseArea mouse_area(Element content) { return MouseArea(std::move(content)); }

}  // namespace melvora::ui
