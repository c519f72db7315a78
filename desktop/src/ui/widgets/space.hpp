#pragma once

#include "ui/core/builder.hpp"
#include "ui/core/widget.hpp"

namespace melvora::ui {

/// Empty room of a given width and height.
class Space final : public Widget {
public:
    Space(Length w, Length h) : width_(w), height_(h) {}
    [[nodiscard]] Length width() const override { return width_; }
    [[nodiscard]] Length height() const override { return height_; }
    [[nodiscard]] Node layout(StateNode&, const Limits& limits, LayoutContext&) override {
        return Node(limits.width(width_).height(height_).resolve(width_, height_, {}));
    }
    void draw(const StateNode&, DrawContext&, const Node&, Cursor) const override {}
    [[nodiscard]] bool passive() const override { return true; }
    [[nodiscard]] bool layout_key(LayoutKey& key) const override {
        key.add(std::uint64_t{2});
        key.add(width_);
        key.add(height_);
        return true;
    }
    void describe(Description& d) const override { d.kind = "space"; }

private:
    Length width_;
    Length height_;
};

[[nodiscard]] inline Space space(Length w = Shrink, Length h = Shrink) { return {w, h}; }
/// Takes all free width and no height.
[[nodiscard]] inline Space horizontal_space() { return {Fill, Shrink}; }
/// Takes all free height and no width.
[[nodiscard]] inline Space vertical_space() { return {Shrink, Fill}; }

}  // namespace melvora::ui
