/*
 * Turns options of a caller's type into labels, an optional selected index and a callback, the
 * form in which the widget keeps them. pick_list forwards to pick_list_of, which makes one label
 * per option and moves the options themselves into the callback, so PickList deals in strings and
 * indices and needs no template. A chosen index goes through select, which runs the callback and
 * hands back its message. The selection comes in through the constructor and has no setter, so
 * callers pass a new choice by building a new PickList.
 */
#pragma once

#include "ui/core/builder.hpp"
#include "ui/core/widget.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace melvora::ui {

namespace pick_list_types {
enum class Status : std::uint8_t { Active, Hovered, Opened };
struct Style {
    Color text_color = Color::black();
    Color placeholder_color = Color::hex(0x7C889E);
    Color handle_color = Color::black();
    Color background = Color::white();
    Border border;
};
using StyleFn = std::function<Style(const Theme&, Status)>;
/// The open list of options.
struct MenuStyle {
    Color background = Color::white();
    Border border;
    Color text_color = Color::black();
    Color selected_text_color = Color::white();
    Color selected_background = Color::hex(0x3366CC);
};
using MenuStyleFn = std::function<MenuStyle(const Theme&)>;
[[nodiscard]] Style default_style(const Theme& theme, Status status);
[[nodiscard]] MenuStyle default_menu_style(const Theme& theme);
}  // namespace pick_list_types

/// A closed field showing the selection; pressing it opens the list of options below it.
class PickList final : public Widget {
public:
    using Status = pick_list_types::Status;
    using Style = pick_list_types::Style;
    using StyleFn = pick_list_types::StyleFn;
    using MenuStyle = pick_list_types::MenuStyle;
    using MenuStyleFn = pick_list_types::MenuStyleFn;
    /// The look used when no style is given.
    [[nodiscard]] static Style default_style(const Theme& t, Status s) { return pick_list_types::default_style(t, s); }

    // Takes the index as given, with no check against the number of labels. No selection is
    // std::nullopt, which differs from index 0, the first label.
    PickList(std::vector<std::string> labels, std::optional<std::size_t> selected,
             std::function<AnyMessage(std::size_t)> on_select)
        : labels_(std::move(labels)), selected_(selected), on_select_(std::move(on_select)) {}

    MELVORA_UI_SETTER(PickList, placeholder, std::string, placeholder_)
    MELVORA_UI_SETTER(PickList, width, Length, width_)
    MELVORA_UI_SETTER(PickList, padding, Padding, padding_)
    MELVORA_UI_SETTER(PickList, text_size, float, text_size_)
    MELVORA_UI_SETTER(PickList, style, pick_list_types::StyleFn, style_)
    MELVORA_UI_SETTER(PickList, menu_style, pick_list_types::MenuStyleFn, menu_style_)
    /// The name focus requests use.
    MELVORA_UI_SETTER(PickList, id, std::string, id_)

    [[nodiscard]] Length width() const override { return width_; }
    [[nodiscard]] Tag tag() const override;
    [[nodiscard]] std::unique_ptr<WidgetState> make_state() const override;
    [[nodiscard]] Node layout(StateNode& state, const Limits& limits, LayoutContext& ctx) override;
    void draw(const StateNode& state, DrawContext& ctx, const Node& node, Cursor cursor) const override;
    EventStatus on_event(StateNode& state, const Event& e, const Node& node, Cursor cursor, Shell& shell) override;
    [[nodiscard]] MouseInteraction mouse_interaction(const StateNode& state, const Node& node,
                                                     Cursor cursor) const override;
    void collect_overlays(StateNode& state, const Node& node, Vector translation,
                          std::vector<std::unique_ptr<Overlay>>& out) override;
    void describe(Description& d) const override;
    // With no labels there is nothing to choose, so an empty list refuses focus.
    [[nodiscard]] bool focusable() const override { return !labels_.empty(); }
    [[nodiscard]] bool is_field() const override { return true; }
    [[nodiscard]] std::string_view id() const override { return id_; }
    /// Focused: Space, F4 or Alt+Down opens the list; Up, Down, Home and End choose without opening.
    EventStatus on_focused_key(StateNode& state, const event::KeyPressed& k, const Node& node, Shell& shell) override;

    [[nodiscard]] const std::vector<std::string>& labels() const { return labels_; }
    // Only an unset size yields to the fallback; a size that was set is returned as it is, even 0.
    [[nodiscard]] float resolved_text_size(float fallback) const { return text_size_.value_or(fallback); }
    [[nodiscard]] const Padding& padding() const { return padding_; }
    [[nodiscard]] std::optional<std::size_t> selected() const { return selected_; }
    // Needs an index that is valid for labels(), and a callback: calling an empty std::function
    // throws std::bad_function_call.
    [[nodiscard]] AnyMessage select(std::size_t i) const { return on_select_(i); }
    // The style function runs on each call with the theme passed in, so nothing computed from an
    // earlier theme is kept.
    [[nodiscard]] pick_list_types::MenuStyle resolved_menu_style(const Theme& t) const {
        return menu_style_ ? menu_style_(t) : pick_list_types::default_menu_style(t);
    }

private:
    // Shares its numbering with on_select_: position i here is the i that the callback receives,
    // so reordering or filtering the labels alone would select the wrong option.
    std::vector<std::string> labels_;
    std::optional<std::size_t> selected_;
    std::function<AnyMessage(std::size_t)> on_select_;
    std::string placeholder_;
    Length width_ = Shrink;
    Padding padding_{5, 10};
    std::optional<float> text_size_;
    pick_list_types::StyleFn style_;
    pick_list_types::MenuStyleFn menu_style_;
    std::string id_;
};

/// Options of any type shown through `label(option)`; `on_select(option)` gives the message.
template <typename T, typename Label, typename F>
[[nodiscard]] PickList pick_list_of(std::vector<T> options, const std::optional<T>& selected, Label label, F on_select) {
    std::vector<std::string> labels;
    labels.reserve(options.size());
    // Stays empty when nothing is selected or when the selected value is not among the options.
    std::optional<std::size_t> index;
    for (std::size_t i = 0; i < options.size(); ++i) {
        labels.push_back(label(options[i]));
        // The loop does not stop at a match, so among equal options the last one wins: with
        // options a, b, a and a selected, index is 2.
        if (selected && options[i] == *selected) index = i;
    }
    // The options are moved only here, after the loop has read them. The callback then owns them,
    // so the caller's list need not outlive the widget. As std::function requires a copyable
    // target, T and F must both be copyable.
    return PickList(std::move(labels), index,
                    [opts = std::move(options), f = std::move(on_select)](std::size_t i) mutable {
                        // The index is not checked, so it must be below the number of options. The
                        // lambda is mutable so that f is passed on as non-const.
                        return to_any_message(f, opts[i]);
                    });
}

/// Text options; `on_select(text)` gives the message.
template <typename F>
[[nodiscard]] PickList pick_list(std::vector<std::string> options, const std::optional<std::string>& selected, F on_select) {
    // The label function returns a copy, so the labels and the options held by the callback are
    // separate strings.
    return pick_list_of(std::move(options), selected, [](const std::string& s) { return s; }, std::move(on_select));
}

}  // namespace melvora::ui
