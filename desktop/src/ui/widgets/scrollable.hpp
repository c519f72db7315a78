#pragma once

#include "ui/core/builder.hpp"
#include "ui/core/widget.hpp"
#include "ui/widgets/container.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace melvora::ui {

namespace scrollable_types {
enum class Direction : std::uint8_t { Vertical, Horizontal };
/// Scroll bar geometry: rail width, margin around it and scroller width.
struct Scrollbar {
    float width = 10;
    float margin = 0;
    float scroller_width = 10;
};
struct Status {
    enum class Kind : std::uint8_t { Active, Hovered, Dragged };
    Kind kind = Kind::Active;
    bool vertical_hovered = false;
    bool horizontal_hovered = false;
    bool vertical_disabled = false;
    bool horizontal_disabled = false;
};
struct Scroller {
    Color color = Color::hex(0x7C889E);
    Border border;
};
struct Rail {
    std::optional<Color> background;
    Border border;
    Scroller scroller;
};
struct Style {
    container_types::Style container;
    Rail vertical_rail;
    Rail horizontal_rail;
    std::optional<Color> gap;
    /// The edge cues: the chevron and the plate under it.
    Color cue = Color::hex(0x7C889E);
    std::optional<Color> cue_background;
};
using StyleFn = std::function<Style(const Theme&, Status)>;
[[nodiscard]] Style default_style(const Theme& theme, Status status);
}  // namespace scrollable_types

/// Shows part of its content and scrolls it with the wheel or by dragging the scroller.
/// The bar floats over the content's edge.
class Scrollable final : public Widget {
public:
    using Direction = scrollable_types::Direction;
    using Scrollbar = scrollable_types::Scrollbar;
    using Status = scrollable_types::Status;
    using Scroller = scrollable_types::Scroller;
    using Rail = scrollable_types::Rail;
    using Style = scrollable_types::Style;
    using StyleFn = scrollable_types::StyleFn;
    /// The look used when no style is given.
    [[nodiscard]] static Style default_style(const Theme& t, Status s) { return scrollable_types::default_style(t, s); }

    explicit Scrollable(Element content, scrollable_types::Direction d = scrollable_types::Direction::Vertical) : direction_(d) {
        content_.push_back(std::move(content));
    }

    MELVORA_UI_SETTER(Scrollable, direction, scrollable_types::Direction, direction_)
    MELVORA_UI_SETTER(Scrollable, scrollbar, scrollable_types::Scrollbar, bar_)
    MELVORA_UI_SETTER(Scrollable, width, Length, width_)
    MELVORA_UI_SETTER(Scrollable, height, Length, height_)
    MELVORA_UI_SETTER(Scrollable, style, scrollable_types::StyleFn, style_)
    /// Keeps the `index`-th item of the content's row or column in view: the area scrolls the
    /// least that shows it whenever the index changes (a newly selected tab), and at first layout.
    MELVORA_UI_SETTER(Scrollable, follow, std::optional<std::size_t>, follow_)
    /// Shows the `index`-th item of the content's row or column by a rule of the layout alone: the
    /// offset is the least scroll from the start that shows it, set when the index or the area's or
    /// content's length changes (a fresh layout gives the same offset). The wheel and the bar scroll
    /// freely in between. Takes the place of `follow`.
    MELVORA_UI_SETTER(Scrollable, show_from_start, std::optional<std::size_t>, show_from_start_)
    /// Draws a chevron on each edge past which content is hidden (presses go to the content).
    MELVORA_UI_SETTER(Scrollable, edge_cues, bool, edge_cues_)
    /// The name the area keeps its scroll (and its content's state) by across rebuilds, wherever
    /// it stands in the tree ("customers.list").
    MELVORA_UI_SETTER(Scrollable, key, std::string, key_)
    [[nodiscard]] std::string_view key() const override { return key_; }

    [[nodiscard]] Length width() const override { return width_; }
    [[nodiscard]] Length height() const override { return height_; }
    [[nodiscard]] std::span<Element> children() override { return content_; }
    [[nodiscard]] Tag tag() const override;
    [[nodiscard]] std::unique_ptr<WidgetState> make_state() const override;

    [[nodiscard]] Node layout(StateNode& state, const Limits& limits, LayoutContext& ctx) override;
    void draw(const StateNode& state, DrawContext& ctx, const Node& node, Cursor cursor) const override;
    EventStatus on_event(StateNode& state, const Event& e, const Node& node, Cursor cursor, Shell& shell) override;
    [[nodiscard]] MouseInteraction mouse_interaction(const StateNode& state, const Node& node,
                                                     Cursor cursor) const override;
    void collect_overlays(StateNode& state, const Node& node, Vector translation,
                          std::vector<std::unique_ptr<Overlay>>& out) override;
    void describe(Description& d) const override { d.kind = "scrollable"; }
    /// Scrolls the least that shows `target` (the focused widget).
    Rect reveal(StateNode& state, const Node& node, Rect target) override;

    /// The scroll offset currently applied (for tests and for keeping positions).
    [[nodiscard]] static Vector offset_of(const StateNode& state);
    /// The edge cues shown at the last draw or event: before the start, past the end.
    struct Cues {
        std::optional<Rect> before;
        std::optional<Rect> after;
    };
    [[nodiscard]] Cues cues(const Node& node, Vector offset) const;

private:
    struct Bars;
    [[nodiscard]] Bars bars(const Node& node, Vector offset) const;
    [[nodiscard]] bool vertical() const { return direction_ == scrollable_types::Direction::Vertical; }

    std::vector<Element> content_;
    scrollable_types::Direction direction_;
    scrollable_types::Scrollbar bar_{};
    Length width_ = Shrink;
    Length height_ = Shrink;
    scrollable_types::StyleFn style_;
    std::optional<std::size_t> follow_;
    std::optional<std::size_t> show_from_start_;
    bool edge_cues_ = false;
    std::string key_;
};

[[nodiscard]] inline Scrollable scrollable(Element content,
                                           scrollable_types::Direction d = scrollable_types::Direction::Vertical) {
    return Scrollable(std::move(content), d);
}

}  // namespace melvora::ui
