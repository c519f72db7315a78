#pragma once
/// Drawing routines of the network layer: thinned projection of polylines, direction arrowheads
/// and labels that refuse to overlap labels already drawn.

#include "app/state/screen_state.hpp"
#include "ui/ui.hpp"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace melvora::views::map {

/// Occupied 16 × 16 pixel label cells, keyed row × 100000 + column: a flat hash set (a frame
/// places thousands of cells; one array, no allocation per cell).
class LabelGrid {
public:
    [[nodiscard]] bool contains(std::int64_t cell) const;
    void insert(std::int64_t cell);
    [[nodiscard]] std::size_t size() const { return size_; }

private:
    [[nodiscard]] std::size_t slot_of(std::int64_t cell) const;
    std::vector<std::int64_t> slots_;  ///< a power of two long, `kFreeLabelCell` where empty
    std::size_t size_ = 0;
};

/// Map points to canvas pixels, dropping inner points closer than √1.8 px to the last one kept;
/// the first and last points are always kept.
[[nodiscard]] std::vector<ui::Point> project_polyline(std::span<const app::MapPoint> points, double center_x,
                                                      double center_y, double world, double ox, double oy);
/// Drops the inner points closer than `tolerance` pixels to the chord of the points kept around
/// them (Douglas–Peucker); the first and last points are always kept.
void simplify_polyline(std::vector<ui::Point>& points, float tolerance);
[[nodiscard]] ui::Path map_polyline(const std::vector<ui::Point>& points);

/// Where arrowheads go along a line of that total length (every 95 px, the first at 47.5, or
/// half way on a line shorter than 95; none below 28 px).
[[nodiscard]] std::vector<float> arrow_positions(float length);
void draw_direction_arrows(ui::canvas::Frame& frame, const std::vector<ui::Point>& points, ui::Color fill,
                           ui::Color outline, float side_offset);

/// Width of a label's box: 6.2 px a character plus 10, at most 210.
[[nodiscard]] float label_width(std::string_view text);
/// From this many characters on, every label's box is 210 px wide.
inline constexpr std::size_t kWidestLabelChars = 33;
/// Characters of UTF-8 text (not bytes).
[[nodiscard]] std::size_t char_count(std::string_view text);
/// Takes the grid cells of a label at (x, y) unless an earlier label holds one (always when
/// `force`); returns whether the label is placed.
bool place_map_label(std::string_view text, float x, float y, bool force, LabelGrid& grid);
/// A placed label's text, in its box of `label_width` × 17 px at (x, y).
void draw_map_label_text(ui::canvas::Frame& frame, std::string_view text, float x, float y, ui::Color text_color);
/// Draws the label unless it would overlap an earlier one (always when `force`); returns whether
/// it was drawn.
bool draw_map_label(ui::canvas::Frame& frame, std::string_view text, float x, float y, ui::Color box,
                    ui::Color text_color, bool force, LabelGrid& grid);

/// Round caps and joins, as every map stroke unless told otherwise.
[[nodiscard]] ui::StrokeStyle round_stroke(float width, std::vector<float> dash = {});

}  // namespace melvora::views::map
