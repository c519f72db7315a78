#pragma once

#include "ui/backend/context.hpp"
#include "ui/core/user_interface.hpp"

#include <optional>
#include <string>
#include <vector>

namespace melvora::ui::testing {

/// An element found in a laid-out view.
struct Found {
    std::string kind;
    std::string text;  ///< its own text (a button: the texts inside it, joined by spaces)
    Rect bounds;
    bool enabled = true;
    /// What the window shows of it: its place moved by the scroll of the areas around it and cut
    /// to them and to the window; empty when it is scrolled out of sight or folded away.
    Rect visible;
};

/// Builds a view headless (ImGui with the real fonts, no GPU), lays it out at a size and plays
/// input on it: find elements by text or kind, press buttons, type into inputs, collect messages.
class ViewTester {
public:
    explicit ViewTester(Element view, Size size = {800, 600});
    /// Draws nothing, for a tester that only finds, presses and reads what the view lays out.
    struct Undrawn {};
    ViewTester(Element view, Size size, Undrawn);

    /// Rebuilds with a new view, keeping widget state by position (as after an update).
    void rebuild(Element view);
    /// Every element of a kind ("button", "text", "text_input", "pick_list", "checkbox", ...).
    [[nodiscard]] std::vector<Found> find_all(std::string_view kind) const;
    /// The first element of `kind` whose text equals `text`.
    [[nodiscard]] std::optional<Found> find(std::string_view kind, std::string_view text) const;
    /// The first text element reading `text`.
    [[nodiscard]] std::optional<Found> find_text(std::string_view text) const { return find("text", text); }
    [[nodiscard]] const Node& layout() const { return ui_.layout_root(); }
    /// The widget with the keyboard focus (its kind, text and place); none when nothing has it.
    [[nodiscard]] std::optional<Found> focused();

    /// Moves the pointer, runs a frame; returns the messages published.
    std::vector<AnyMessage> move_to(Point p);
    /// Press and release at `p` (two frames).
    std::vector<AnyMessage> click(Point p);
    std::vector<AnyMessage> press_at(Point p, MouseButton b = MouseButton::Left);
    std::vector<AnyMessage> release_at(Point p, MouseButton b = MouseButton::Left);
    std::vector<AnyMessage> scroll(Point p, float dx, float dy, ScrollUnit unit = ScrollUnit::Lines);
    /// Clicks the centre of the button whose text is `label`; throws when there is none.
    std::vector<AnyMessage> press_button(std::string_view label);
    /// Clicks into the text input showing `text_or_placeholder`, then types `typed`.
    std::vector<AnyMessage> type_into(std::string_view text_or_placeholder, std::string_view typed);
    /// Types into whatever has the keyboard focus.
    std::vector<AnyMessage> type(std::string_view typed);
    std::vector<AnyMessage> press_key(Key key, Modifiers mods = {}, std::string text = {});
    /// Feeds raw events, one frame per press or release, then frames until the view settles.
    std::vector<AnyMessage> feed(std::vector<Event> events);

    /// Messages of type M among `all`, in order.
    template <typename M>
    [[nodiscard]] static std::vector<M> of(const std::vector<AnyMessage>& all) {
        std::vector<M> out;
        for (const AnyMessage& m : all) {
            if (const M* p = m.get_if<M>()) out.push_back(*p);
        }
        return out;
    }
    [[nodiscard]] backend::Context& context() { return ctx_; }
    [[nodiscard]] UserInterface& ui() { return ui_; }
    [[nodiscard]] const Theme& theme() const { return theme_; }
    void set_theme(Theme t) { theme_ = t; }
    [[nodiscard]] MouseInteraction interaction() const { return interaction_; }

private:
    backend::Context& ctx_;
    UserInterface ui_;
    Size size_;
    Theme theme_{};
    MouseInteraction interaction_ = MouseInteraction::None;
    bool drawn_ = true;
};

/// The shared headless ImGui context (fonts are baked once per process).
[[nodiscard]] backend::Context& shared_context();

}  // namespace melvora::ui::testing
