/*
 * Holds the geometry, input handling and shared drawing of a time board, apart from what a row
 * contains. TimeBoardGeometry maps seconds to x and row numbers to y, and both input and drawing
 * go through it, so a press lands on the row that was painted. time_board_update keeps pan, scroll
 * and the Ctrl state in TimelineBoardState and publishes selection, pan and zoom as messages. To
 * draw, paint the back, then the rows, then the front, whose header covers rows scrolled under it.
 */
#include "views/blocks/time_board.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "text/utf8.hpp"
#include "views/common/icons.hpp"

namespace melvora::views {

namespace {

namespace cv = ui::canvas;

constexpr float kRightMargin = 14;
constexpr float kWheelStep = 48;

}  // namespace

// The minimum keeps a very narrow board from giving a zero or negative width, by which the input
// code divides.
float TimeBoardGeometry::plot_width() const { return std::max(width - label - kRightMargin, 100.0f); }
float TimeBoardGeometry::span() const { return std::max(end - start, 1800.0f); }
// With the label column 150 wide, a plot of 1000 and a window from 14400 to 90000, the time 52200
// is halfway and lands at 150 + 500 = 650.
float TimeBoardGeometry::x(float t) const { return label + (t - start) / span() * plot_width(); }
float TimeBoardGeometry::xc(float t) const { return std::max(x(t), label); }
float TimeBoardGeometry::visible() const { return std::max(height - kTimeBoardHeader, 40.0f); }
float TimeBoardGeometry::content() const { return static_cast<float>(rows) * kTimeBoardRow + 12; }
float TimeBoardGeometry::max_scroll() const { return std::max(content() - visible(), 0.0f); }
// The stored scroll is clamped on each use, since it may date from a longer list or a smaller
// window.
float TimeBoardGeometry::offset() const { return std::min(std::max(scroll, 0.0f), max_scroll()); }
float TimeBoardGeometry::row_top(std::size_t i) const {
    return kTimeBoardHeader + kTimeBoardRow * static_cast<float>(i) - offset();
}
bool TimeBoardGeometry::row_shown(std::size_t i) const {
    const float y = row_top(i);
    // A row that is partly visible counts as shown.
    return !(y > height || y + kTimeBoardRow < kTimeBoardHeader);
}

std::vector<HourTick> hour_ticks(const TimeBoardGeometry& g) {
    const int first = static_cast<int>(std::floor(g.start / 3600));
    const int last = static_cast<int>(std::ceil(g.end / 3600));
    // From 14400 to 90000 the hours run from 4 to 25, a span of 21, so odd hours keep their line
    // but lose their text. Hours past midnight go on as 24h and 25h.
    const bool even_only = last - first >= 15;
    std::vector<HourTick> out;
    for (int c = first; c <= last; ++c) {
        const float x = g.x(3600.0f * static_cast<float>(c));
        if (x < g.label || x > g.width) continue;
        HourTick t{x, {}};
        if (!even_only || c % 2 == 0) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%02dh", c);
            t.text = buf;
        }
        out.push_back(std::move(t));
    }
    return out;
}

float tooltip_width(std::string_view text, float min, float max) {
    // Counts code points, not bytes, so an accented letter weighs one: 10 characters give 62 + 16
    // = 78 before clamping.
    return std::min(std::max(static_cast<float>(text::code_point_count(text)) * 6.2f + 16, min), max);
}

ui::Color trip_colour(const std::optional<std::string>& line_color, const theme::UiPalette& p) {
    ui::Color c = parse_hex_color(line_color ? std::optional<std::string_view>(*line_color) : std::nullopt, p.accent);
    // Weighted brightness from 0 to 1. In the dark theme a blue of (0, 0, 0.5) scores about 0.04
    // and is raised to (0.35, 0.35, 0.85); in the light theme a yellow of (1, 1, 0) scores about
    // 0.93 and is darkened to (0.65, 0.65, 0).
    const float lum = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
    if (p.is_dark && lum < 0.28f) {
        c.r = std::min(c.r + 0.35f, 1.0f);
        c.g = std::min(c.g + 0.35f, 1.0f);
        c.b = std::min(c.b + 0.35f, 1.0f);
    } else if (!p.is_dark && lum > 0.78f) {
        c.r *= 0.65f;
        c.g *= 0.65f;
        c.b *= 0.65f;
    }
    c.a = 1;
    return c;
}

std::optional<std::string> trip_bar_label(std::string_view line, std::string_view code, float width) {
    if (width > 68) return std::string(line) + " " + std::string(code);
    if (width > 24) return std::string(line);
    return std::nullopt;
}

// The order of the tests matters: Ctrl changes, button release and a running pan are handled
// before the check that the pointer is inside, or a pan that left the board would stick.
cv::Action time_board_update(TimelineBoardState& s, const ui::Event& e, ui::Rect bounds, ui::Cursor cursor,
                             const TimeBoardGeometry& g, const std::vector<Uuid>& ids, const TimeBoardMessages& m) {
    if (const auto* mods = std::get_if<ui::event::ModifiersChanged>(&e)) {
        s.ctrl_held = mods->modifiers.control;
        return cv::Action::none();
    }
    if (const auto* r = std::get_if<ui::event::ButtonReleased>(&e)) {
        // A pan ends wherever the button comes up.
        if (r->button == ui::MouseButton::Left) s.panning = false;
        return cv::Action::none();
    }
    if (std::holds_alternative<ui::event::CursorMoved>(e) && s.panning) {
        // The pan follows the pointer also once it has left the board.
        const auto from = cursor.position_from(bounds);
        if (!from) return cv::Action::none();
        const float dx = from->x - s.pan_last_x;
        s.pan_last_x = from->x;
        // Dragging right moves to earlier times, hence the minus: 10 pixels on a plot of 1000 over
        // 75600 seconds publish -756.
        return cv::Action::publish(m.pan(-dx / g.plot_width() * (g.end - g.start))).and_capture();
    }
    const auto local = cursor.position_in(bounds);
    if (!local) return cv::Action::none();
    if (std::holds_alternative<ui::event::CursorMoved>(e)) return cv::Action::request_redraw();
    if (const auto* p = std::get_if<ui::event::ButtonPressed>(&e)) {
        if (p->button != ui::MouseButton::Left) return cv::Action::none();
        s.pan_last_x = local->x;
        if (local->y >= kTimeBoardHeader) {
            // Adding the offset undoes the scroll in row_top. The result may lie past the last
            // row, so it is checked against ids, which must be in the order the rows are drawn.
            const float row = std::floor((local->y - kTimeBoardHeader + g.offset()) / kTimeBoardRow);
            if (row >= 0 && row < static_cast<float>(ids.size())) {
                // A press on the label column selects without starting a pan.
                s.panning = local->x > g.label;
                return cv::Action::publish(m.select(ids[static_cast<std::size_t>(row)]));
            }
        }
        if (local->x > g.label) {
            s.panning = true;
            return cv::Action::captured();
        }
        return cv::Action::none();
    }
    if (const auto* w = std::get_if<ui::event::WheelScrolled>(&e)) {
        const float dy = w->unit == ui::ScrollUnit::Pixels ? w->dy / 30 : w->dy;
        if (s.ctrl_held || (m.header_zooms && local->y < kTimeBoardHeader)) {
            // The time under the pointer, the inverse of x(), so that the zoom can hold that point
            // in place.
            const float anchor = g.start + (local->x - g.label) / g.plot_width() * g.span();
            return cv::Action::publish(m.zoom_at(dy > 0 ? 0.85f : 1.18f, anchor)).and_capture();
        }
        s.scroll = std::min(std::max(s.scroll - kWheelStep * dy, 0.0f), g.max_scroll());
        return cv::Action::request_redraw().and_capture();
    }
    return cv::Action::none();
}

void board_text(cv::Frame& f, std::string s, ui::Point at, ui::Color c, float size) {
    f.fill_text(cv::Text{std::move(s), at, c, size, 1.2f});
}

void board_line(cv::Frame& f, ui::Point a, ui::Point b, ui::Color c, float width) {
    ui::Path path;
    path.move_to(a).line_to(b);
    ui::StrokeStyle style;
    style.width = width;
    f.stroke(path, c, style);
}

void draw_board_back(cv::Frame& f, const TimeBoardGeometry& g, const theme::UiPalette& p) {
    f.fill_rectangle({0, 0}, {g.width, g.height}, p.surface_raised);
    for (const HourTick& t : hour_ticks(g)) board_line(f, {t.x, kTimeBoardHeader}, {t.x, g.height}, p.border, 1);
}

void draw_board_front(cv::Frame& f, const TimeBoardGeometry& g, const theme::UiPalette& p, const std::string& heading,
                      const std::optional<std::string>& tooltip, std::optional<ui::Point> cursor, float tip_min,
                      float tip_max) {
    const float w = g.width, h = g.height;
    f.fill_rectangle({0, 0}, {w, kTimeBoardHeader}, p.surface_muted);
    board_line(f, {0, kTimeBoardHeader}, {w, kTimeBoardHeader}, p.border_strong, 1);
    board_text(f, heading, {10, 9}, p.text_muted, 11);
    for (const HourTick& t : hour_ticks(g))
        if (!t.text.empty()) board_text(f, t.text, {t.x + 2, 9}, p.text_faint, 11);
    if (g.content() > g.visible()) {
        const float vis = g.visible(), content = g.content();
        // With 400 visible of 1000, the thumb is 0.4 × 400 = 160 long; at an offset of 300 out of
        // 600 it sits 120 below the header.
        const float th = std::max(std::min(std::max(vis / content, 0.08f), 1.0f) * vis, 24.0f);
        const float top = kTimeBoardHeader + (vis - th) * g.offset() / std::max(content - vis, 1.0f);
        f.fill_rounded_rectangle({w - 7, top}, {5, th}, ui::Radius(2.5f), p.text_faint.with_alpha(0.55f));
    }
    if (tooltip && cursor) {
        const float tw = tooltip_width(*tooltip, tip_min, tip_max);
        // Near the right edge the tooltip slides left to stay inside, though the limit never falls
        // below the label column.
        const float left = std::min(cursor->x + 12, std::max(w - tw - 8, g.label));
        const float top = std::max(cursor->y - 26, 36.0f);
        f.fill_rounded_rectangle({left, top}, {tw, 22}, ui::Radius(5), ui::Color{10 / 255.0f, 14 / 255.0f, 22 / 255.0f, 0.9f});
        board_text(f, *tooltip, {left + 7, top + 4}, ui::Color{1, 1, 1, 1}, 10.5f);
    }
    board_line(f, {g.label, 0}, {g.label, h}, p.border_strong, 1);
}

}  // namespace melvora::views
