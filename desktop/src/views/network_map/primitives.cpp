/*
 * Geometry and drawing helpers for the map canvas. World points are projected to screen space and
 * thinned, and a second pass can simplify the result within a tolerance; direction arrows are then
 * spaced along such a polyline by its length. Labels compete for 16-pixel cells in a grid, an
 * open-addressing hash set, where each placed label reserves the cells it covers. Order matters
 * there: labels placed earlier win, and later unforced ones that touch their cells are refused.
 */
#include "views/network_map/primitives.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace melvora::views::map {

namespace {

// NaN is the only value unequal to itself and goes to cell 0. The bounds sit just inside the
// 64-bit range, because casting a float beyond it is undefined.
std::int64_t floor_cell(float v) {
    const float f = std::floor(v / 16.0f);
    if (!(f == f)) return 0;
    if (f <= -9.2e18f) return std::numeric_limits<std::int64_t>::min() / 200000;
    if (f >= 9.2e18f) return std::numeric_limits<std::int64_t>::max() / 200000;
    return static_cast<std::int64_t>(f);
}

constexpr std::int64_t kFreeLabelCell = std::numeric_limits<std::int64_t>::min();  // no cell key reaches it

}  // namespace

// Linear probing: returns the slot holding the cell, or the free slot where it belongs. The mask
// works only while the table size is a power of two, and the loop ends only because a free slot
// always remains. The table must not be empty.
std::size_t LabelGrid::slot_of(std::int64_t cell) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = static_cast<std::size_t>((static_cast<std::uint64_t>(cell) * 0x9E3779B97F4A7C15ull) >> 20) & mask;
    while (slots_[i] != kFreeLabelCell && slots_[i] != cell) i = (i + 1) & mask;
    return i;
}

bool LabelGrid::contains(std::int64_t cell) const { return !slots_.empty() && slots_[slot_of(cell)] == cell; }

void LabelGrid::insert(std::int64_t cell) {
    // With 256 slots, 128 cells fit and the next insert doubles the table. An empty table also
    // passes this test, so the first insert allocates.
    if (2 * (size_ + 1) > slots_.size()) {
        // Grown at half full, every cell placed again.
        std::vector<std::int64_t> old(std::max<std::size_t>(256, slots_.size() * 2), kFreeLabelCell);
        // After the swap the new, free table is in place and the former cells are read from the
        // local vector.
        old.swap(slots_);
        size_ = 0;
        for (const std::int64_t c : old) {
            if (c == kFreeLabelCell) continue;
            slots_[slot_of(c)] = c;
            ++size_;
        }
    }
    std::int64_t& at = slots_[slot_of(cell)];
    if (at == cell) return;
    at = cell;
    ++size_;
}

std::vector<ui::Point> project_polyline(std::span<const app::MapPoint> points, double center_x, double center_y,
                                        double world, double ox, double oy) {
    std::vector<ui::Point> out;
    if (points.empty()) return out;
    out.reserve(points.size());
    // The centre is subtracted in double before narrowing to float, which would otherwise lose
    // small offsets at a large scale.
    const auto project = [&](const app::MapPoint& p) {
        return ui::Point{static_cast<float>((p.x - center_x) * world + ox),
                         static_cast<float>((p.y - center_y) * world + oy)};
    };
    out.push_back(project(points.front()));
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        const ui::Point q = project(points[i]);
        const float dx = q.x - out.back().x;
        const float dy = q.y - out.back().y;
        // The distance is taken from the last kept point, so short steps add up until one counts.
        // For x = 0, 1, 2, 3 on a level line, 1 is dropped, 2 is kept (4 >= 1.8), and 3 stays as
        // the end point.
        if (dx * dx + dy * dy >= 1.8f) out.push_back(q);
    }
    if (points.size() > 1) out.push_back(project(points.back()));
    return out;
}

// Douglas-Peucker with an explicit stack instead of recursion: the farthest point of a span is
// kept and splits it, until every span lies within the tolerance. Both ends always survive.
void simplify_polyline(std::vector<ui::Point>& points, float tolerance) {
    const std::size_t n = points.size();
    if (n < 3) return;
    // Kept between calls to reuse their memory; both are reset below before use.
    thread_local std::vector<char> keep;
    thread_local std::vector<std::pair<std::size_t, std::size_t>> spans;
    keep.assign(n, 0);
    keep.front() = keep.back() = 1;
    spans.assign(1, {0, n - 1});
    const float limit = tolerance * tolerance;
    while (!spans.empty()) {
        const auto [a, b] = spans.back();
        spans.pop_back();
        const ui::Point pa = points[a], pb = points[b];
        const float dx = pb.x - pa.x, dy = pb.y - pa.y, len2 = dx * dx + dy * dy;
        float worst = -1;
        std::size_t at = a;
        for (std::size_t i = a + 1; i < b; ++i) {
            const float qx = points[i].x - pa.x, qy = points[i].y - pa.y;
            // Squared distance to the chord, or to its end when the chord is a point.
            const float c = qx * dy - qy * dx;
            // Squared distances avoid a square root. For (0,0), (5,1), (10,0) the cross product is
            // -10, so d = 100 / 100 = 1, and a tolerance of 1 drops the middle point.
            const float d = len2 > 0 ? c * c / len2 : qx * qx + qy * qy;
            if (d > worst) worst = d, at = i;
        }
        if (worst <= limit) continue;
        keep[at] = 1;
        if (at - a > 1) spans.push_back({a, at});
        if (b - at > 1) spans.push_back({at, b});
    }
    // Compacts in place; the write index never passes the read index.
    std::size_t out = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (keep[i]) points[out++] = points[i];
    points.resize(out);
}

ui::Path map_polyline(const std::vector<ui::Point>& points) { return ui::Path::polyline(points); }

// Distances along the line, ascending. Below 28 there is no arrow, below 95 a single one at the
// middle; a length of 200 gives 47.5 and 142.5.
std::vector<float> arrow_positions(float length) {
    std::vector<float> out;
    if (!(length >= 28.0f)) return out;
    for (float s = length < 95.0f ? length / 2 : 47.5f; s <= length; s += 95.0f) out.push_back(s);
    return out;
}

void draw_direction_arrows(ui::canvas::Frame& frame, const std::vector<ui::Point>& points, ui::Color fill,
                           ui::Color outline, float side_offset) {
    float total = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        total += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    const std::vector<float> at = arrow_positions(total);
    if (at.empty()) return;
    std::size_t next = 0;
    float travelled = 0;
    const ui::StrokeStyle outline_style = round_stroke(1.0f);
    for (std::size_t i = 1; i < points.size() && next < at.size(); ++i) {
        const ui::Point a = points[i - 1];
        const float m = std::hypot(points[i].x - a.x, points[i].y - a.y);
        // A near-zero segment has no usable direction and would divide by almost nothing.
        if (m < 0.001f) continue;
        const float ux = (points[i].x - a.x) / m;
        const float uy = (points[i].y - a.y) / m;
        // The normal is the direction turned a quarter: heading along +x, a positive side offset
        // moves the arrow towards +y.
        const float nx = -uy;
        const float ny = ux;
        // One segment may carry several arrows. One falling exactly on a joint is drawn on the
        // earlier segment and not repeated, since the index has moved on.
        while (next < at.size() && at[next] >= travelled && at[next] <= travelled + m) {
            const float t = at[next] - travelled;
            const ui::Point b{a.x + ux * t + nx * side_offset, a.y + uy * t + ny * side_offset};
            // The head as one closed ring of four points, as its path flattens.
            thread_local std::vector<ui::Polyline> head(1);
            head[0].closed = true;
            head[0].points = {{b.x + 5.4f * ux, b.y + 5.4f * uy},
                              {b.x - 4.32f * ux + 4.428f * nx, b.y - 4.32f * uy + 4.428f * ny},
                              {b.x - 1.728f * ux, b.y - 1.728f * uy},
                              {b.x - 4.32f * ux - 4.428f * nx, b.y - 4.32f * uy - 4.428f * ny}};
            frame.fill(head, fill);
            frame.stroke(head, outline, outline_style);
            ++next;
        }
        travelled += m;
    }
}

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx), so an accented letter stored
// in two bytes counts once.
std::size_t char_count(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// An estimate, not a measurement: 4 characters give 34.8, and from 33 characters on the cap of 210
// applies.
float label_width(std::string_view text) { return std::min(float(char_count(text)) * 6.2f + 10.0f, 210.0f); }

// For a 4-character text at (20, 30), columns 1 to 3 and rows 1 to 2 are reserved, six cells in
// all.
bool place_map_label(std::string_view text, float x, float y, bool force, LabelGrid& grid) {
    const float w = label_width(text);
    const std::int64_t c0 = floor_cell(x), c1 = floor_cell(x + w);
    const std::int64_t r0 = floor_cell(y), r1 = floor_cell(y + 17.0f);
    const auto key = [](std::int64_t r, std::int64_t c) { return r * 100000 + c; };
    // All cells are tested before any is inserted, so a refused label leaves the grid unchanged. A
    // forced label skips the test but still reserves its cells against later ones.
    if (!force) {
        for (std::int64_t r = r0; r <= r1; ++r)
            for (std::int64_t c = c0; c <= c1; ++c)
                if (grid.contains(key(r, c))) return false;
    }
    for (std::int64_t r = r0; r <= r1; ++r)
        for (std::int64_t c = c0; c <= c1; ++c) grid.insert(key(r, c));
    return true;
}

void draw_map_label_text(ui::canvas::Frame& frame, std::string_view text, float x, float y, ui::Color text_color) {
    ui::canvas::Text t;
    t.content = std::string(text);
    t.position = {x + 4.5f, y + 2.0f};
    t.color = text_color;
    t.size = 11;
    t.line_height = 1.2f;
    frame.fill_text(t);
}

bool draw_map_label(ui::canvas::Frame& frame, std::string_view text, float x, float y, ui::Color box,
                    ui::Color text_color, bool force, LabelGrid& grid) {
    if (!place_map_label(text, x, y, force, grid)) return false;
    // The box has the same width and height as the area reserved in the grid; change them
    // together.
    frame.fill_rounded_rectangle({x, y}, {label_width(text), 17.0f}, 4.0f, box);
    draw_map_label_text(frame, text, x, y, text_color);
    return true;
}

ui::StrokeStyle round_stroke(float width, std::vector<float> dash) {
    ui::StrokeStyle s;
    s.width = width;
    s.cap = ui::LineCap::Round;
    s.join = ui::LineJoin::Round;
    s.dash.segments = std::move(dash);
    return s;
}

}  // namespace melvora::views::map
