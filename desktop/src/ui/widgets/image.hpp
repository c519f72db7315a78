/*
 * A widget for one picture: it holds the handle to the pixels, and its chained setters choose the
 * box, the fit and the opacity that layout and drawing then use.
 */
#pragma once

#include "ui/core/builder.hpp"
#include "ui/core/image_handle.hpp"
#include "ui/core/widget.hpp"

namespace melvora::ui {

/// How an image fills its box.
enum class ContentFit : std::uint8_t { Contain, Fill };

/// Decoded RGBA pixels drawn scaled into their box.
class Image final : public Widget {
public:
    explicit Image(ImageHandle handle) : handle_(std::move(handle)) {}

    MELVORA_UI_SETTER(Image, width, Length, width_)
    MELVORA_UI_SETTER(Image, height, Length, height_)
    MELVORA_UI_SETTER(Image, content_fit, ContentFit, fit_)
    MELVORA_UI_SETTER(Image, opacity, float, opacity_)

    [[nodiscard]] Length width() const override { return width_; }
    [[nodiscard]] Length height() const override { return height_; }
    [[nodiscard]] Node layout(StateNode& state, const Limits& limits, LayoutContext& ctx) override;
    void draw(const StateNode& state, DrawContext& ctx, const Node& node, Cursor cursor) const override;
    void describe(Description& d) const override { d.kind = "image"; }

private:
    ImageHandle handle_;
    // With Shrink on both axes the box follows the picture's own size, scaled down if the limits
    // are tighter.
    Length width_ = Shrink;
    Length height_ = Shrink;
    // Contain can leave part of the box empty; Fill covers it all but may distort the picture.
    ContentFit fit_ = ContentFit::Contain;
    float opacity_ = 1;
};

[[nodiscard]] inline Image image(ImageHandle handle) { return Image(std::move(handle)); }

}  // namespace melvora::ui
