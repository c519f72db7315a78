#pragma once

#include "ui/core/builder.hpp"
#include "ui/core/svg.hpp"
#include "ui/core/widget.hpp"

#include <functional>

namespace melvora::ui {

namespace svg_types {
enum class Status : std::uint8_t { Idle, Hovered };
struct Style {
    std::optional<Color> color;  ///< tints every painted part, keeping its opacity
};
using StyleFn = std::function<Style(const Theme&, Status)>;
}  // namespace svg_types

/// A vector image from SVG text, fitted into its box; a document that cannot be read draws nothing.
class Svg final : public Widget {
public:
    using Status = svg_types::Status;
    using Style = svg_types::Style;
    using StyleFn = svg_types::StyleFn;

    explicit Svg(const std::string& text) : doc_(svg::parse_document(text)) {}

    MELVORA_UI_SETTER(Svg, width, Length, width_)
    MELVORA_UI_SETTER(Svg, height, Length, height_)
    MELVORA_UI_SETTER(Svg, style, StyleFn, style_)

    [[nodiscard]] bool valid() const { return doc_.document != nullptr; }
    [[nodiscard]] const std::string& error() const { return doc_.error; }
    [[nodiscard]] Length width() const override { return width_; }
    [[nodiscard]] Length height() const override { return height_; }
    [[nodiscard]] Node layout(StateNode& state, const Limits& limits, LayoutContext& ctx) override;
    void draw(const StateNode& state, DrawContext& ctx, const Node& node, Cursor cursor) const override;
    void describe(Description& d) const override { d.kind = "svg"; }
    // It takes no events and asks for no pointer look (its hover look comes from the cursor it is drawn with).
    [[nodiscard]] bool pointer_bound() const override { return true; }
    [[nodiscard]] bool opens_overlays() const override { return false; }

private:
    svg::DocumentResult doc_;
    Length width_ = Fill;
    Length height_ = Shrink;
    StyleFn style_;
};

[[nodiscard]] inline Svg svg_image(const std::string& text) { return Svg(text); }

}  // namespace melvora::ui
