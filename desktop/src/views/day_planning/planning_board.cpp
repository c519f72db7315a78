/*
 * Draws the day's services as bars on a time axis, one lane per driver or vehicle, and turns mouse
 * events into app messages. Lanes are rebuilt from the plan, the mode and the filter on each draw
 * and pointer event, and `BoardGeometry` maps times and lanes to pixels for both, so what is drawn
 * and what is hit agree. `PlanningBoardState` carries the scroll and the drag, pan or resize under
 * way: a press starts one, moves feed it and the release ends it. Changes to the time range, the
 * label width, the selection or an assignment are published, not applied here.
 */
#include "views/day_planning/planning_board.hpp"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <set>
#include <tuple>
#include <vector>

#include "app/message/appearance.hpp"
#include "app/message/day_planning.hpp"
#include "text/format.hpp"
#include "text/utf8.hpp"
#include "util/dates.hpp"
#include "views/chrome/palette_match.hpp"

namespace melvora::views {

namespace {

using app::PlanningBoardMode;
namespace cv = ui::canvas;

// Reach on either side of the label column's border, so the grab zone is 10 wide. The press test
// and the cursor shape share it.
constexpr float kEdgeBand = 5;
constexpr auto kDoubleClick = std::chrono::milliseconds(340);
// A bar released closer than this to where it was pressed counts as a click and selects it, so a
// shaky hand does not reassign a service.
constexpr float kDragThreshold = 8;
// Distance scrolled for one wheel line; deltas given in pixels are first divided by 30.
constexpr float kScrollStep = 54;

/// Byte offset just past the first `n` characters.
std::size_t prefix_bytes(std::string_view text, std::size_t n) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so the cut falls at
        // the start of a character. In "été" the first letter takes two bytes, so n = 1 returns 2.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (seen == n) return i;
            ++seen;
        }
    }
    // With `n` characters or fewer, the whole text is kept.
    return text.size();
}

// Converting a negative, NaN or too large float to an unsigned integer is undefined in C++, so
// those cases are settled before the cast: NaN and negatives give 0, huge values the maximum.
std::size_t saturate_index(float v) {
    if (std::isnan(v) || v <= 0) return 0;
    // As a float the maximum rounds up to a value that no longer fits the integer, hence `>=`
    // rather than `>`.
    if (v >= static_cast<float>(std::numeric_limits<std::size_t>::max())) return std::numeric_limits<std::size_t>::max();
    return static_cast<std::size_t>(v);
}

std::string drag_label(const CirculationDto& c) { return c.code + " " + text::format_hhmm(c.start); }

// The first match wins: the lane under a dragged bar, then the unassigned lane 0, then odd lanes
// for striping. Other lanes set `has` to false, and the returned colour must then be ignored.
ui::Color lane_tint(std::size_t k, std::optional<std::size_t> target, const theme::UiPalette& p, bool& has) {
    has = true;
    if (target && *target == k) return p.accent_soft;
    if (k == 0) return p.warning_soft;
    if (k % 2 == 1) return p.surface_muted.with_alpha(0.35f);
    has = false;
    return {};
}

ui::StrokeStyle stroke_of(float width) {
    ui::StrokeStyle style;
    style.width = width;
    return style;
}

void planning_board_line(cv::Frame& f, ui::Point a, ui::Point b, ui::Color c, float w) {
    ui::Path path;
    path.move_to(a).line_to(b);
    f.stroke(path, c, stroke_of(w));
}

void planning_board_text_at(cv::Frame& f, std::string s, ui::Point at, ui::Color c, float size) {
    f.fill_text(cv::Text{std::move(s), at, c, size, 1.2f});
}

/// The first item whose bar holds the local point.
const CirculationDto* item_at(const PlanningBoard& b, const BoardGeometry& g, const std::vector<PlanningLane>& lanes,
                              ui::Point local, std::size_t& lane_out) {
    for (const auto& c : b.day_plan->circulations) {
        // A service whose lane was filtered out has no bar, so it cannot be hit.
        auto lane = row_index_of_id(b.mode, c, lanes);
        if (!lane) continue;
        const auto bar = g.bar(c, *lane);
        // The hit zone is the bar's 28 pixels of height, not the whole lane, so a press in the gap
        // between bars counts as empty plot. `lane_out` is written on a hit and left alone
        // otherwise.
        if (local.y >= bar.top && local.y <= bar.top + 28 && local.x >= bar.left && local.x <= bar.right) {
            lane_out = *lane;
            return &c;
        }
    }
    return nullptr;
}

}  // namespace

// Lane 0 is the unassigned lane; it has no id and stays whatever the filter. Colours, the header
// count and the drop logic all rely on it being first.
std::vector<PlanningLane> planning_board_lanes(const DayPlanDto& plan, PlanningBoardMode mode, std::string_view filter) {
    std::vector<PlanningLane> lanes{{"À affecter", std::nullopt, std::nullopt}};
    const std::string needle = palette_needle(filter);
    for (const auto& r : mode == PlanningBoardMode::ByVehicle ? plan.vehicles : plan.drivers) {
        // Keeps labels that contain the needle after lowercasing; an empty needle keeps them all.
        if (!needle.empty() && unicode_lower(r.label).find(needle) == std::string::npos) continue;
        lanes.push_back({r.label, r.id, r.unavailable});
    }
    return lanes;
}

// A service without a driver or vehicle has an empty id, which equals lane 0's empty id, so it
// lands there without a special case. One whose lane is filtered out gives nullopt and must be
// skipped, not shown as unassigned.
std::optional<std::size_t> row_index_of_id(PlanningBoardMode mode, const CirculationDto& item,
                                           const std::vector<PlanningLane>& lanes) {
    const auto& id = mode == PlanningBoardMode::ByVehicle ? item.vehicleId : item.driverId;
    for (std::size_t k = 0; k < lanes.size(); ++k)
        if (lanes[k].id == id) return k;
    return std::nullopt;
}

float BoardGeometry::visible() const { return std::max(height - kBoardHeader, 40.0f); }
float BoardGeometry::content() const { return static_cast<float>(lanes) * kLaneHeight + 12; }
// Limits the stored scroll to what overflows, without changing it. When a filter shortens the
// list, the lanes still fill the view although the old scroll value was larger.
float BoardGeometry::offset() const { return std::min(std::max(content() - visible(), 0.0f), std::max(scroll, 0.0f)); }
// The lower bound of 100 keeps the width positive on a very narrow board; `update` divides by it.
float BoardGeometry::plot_width() const { return std::max(width - label_width - 10, 100.0f); }
// Times are in seconds, and the span is at least one hour, so an empty or reversed range cannot
// cause a division by zero.
float BoardGeometry::span() const { return std::max(view_end - view_start, 3600.0f); }
// With a label width of 215, a plot width of 1000 and a view from 06:00 to 16:00, 08:00 is 7200 of
// 36000 seconds in, so x is 215 + 200 = 415.
float BoardGeometry::x_of(float t) const { return label_width + (t - view_start) / span() * plot_width(); }
float BoardGeometry::lane_top(std::size_t k) const {
    return static_cast<float>(k) * kLaneHeight + kBoardHeader - offset();
}
// Inverse of `lane_top`. A point above the first lane gives 0 and one below the last gives an
// index past the end, so callers check the header limit and the lane count themselves.
std::size_t BoardGeometry::lane_at(float y) const {
    return saturate_index(std::floor((y - kBoardHeader + offset()) / kLaneHeight));
}
// A bar is at least 22 wide so that a very short service can still be seen and grabbed; its right
// edge may then lie past the real end time.
BoardGeometry::Bar BoardGeometry::bar(const CirculationDto& c, std::size_t lane) const {
    const float left = x_of(static_cast<float>(c.start));
    return {left, std::max(x_of(static_cast<float>(c.end)), left + 22), lane_top(lane) + 4};
}

// NaN is replaced first, because `std::clamp` would let it through.
float clamp_label_width(float w) { return std::clamp(std::isnan(w) ? 215.0f : w, 140.0f, 340.0f); }

// The ellipsis counts towards the limit: "Conducteurs" at 5 becomes "Cond…". A limit below
// `min_limit` returns the text uncut, and the floor of 1 keeps `limit - 1` from wrapping round.
std::string truncate_chars(std::string_view text, std::size_t limit, std::size_t min_limit) {
    if (limit < std::max<std::size_t>(min_limit, 1) || text::code_point_count(text) <= limit) return std::string(text);
    return std::string(text.substr(0, prefix_bytes(text, limit - 1))) + "…";
}

// Allows about 6.3 pixels per character after 10 of padding: a bar of 80 gives 11 characters,
// ellipsis included. Bars of 36 or less get no label, which keeps the limit at 4 or more, so
// `truncate_chars` does not take its uncut path for a small limit.
std::optional<std::string> bar_label(const CirculationDto& c, float bar_width) {
    if (bar_width <= 36) return std::nullopt;
    const auto limit = saturate_index(std::floor((bar_width - 10) / 6.3f));
    return truncate_chars(drag_label(c), limit, 4);
}

// Covers the range rounded out to whole hours, both ends included. From 15 hours upwards odd hours
// are dropped so labels do not collide: 5 to 22 gives 06:00, 08:00 and so on to 22:00. Hours past
// midnight keep counting, as in 25:00.
std::vector<HourLabel> hour_labels(float view_start, float view_end) {
    const int first = static_cast<int>(std::floor(view_start / 3600));
    const int last = static_cast<int>(std::ceil(view_end / 3600));
    std::vector<HourLabel> out;
    for (int h = first; h <= last; ++h) {
        if (last - first >= 15 && h % 2 != 0) continue;
        char buf[16];
        std::snprintf(buf, sizeof buf, "%02d:00", h);
        out.push_back({h, buf});
    }
    return out;
}

// The order is the priority: cancelled hides a conflict, and both keep their fill when selected,
// so the state of the service stays readable.
BarColors bar_colors(const CirculationDto& c, std::size_t lane, bool selected, bool hovered, const theme::UiPalette& p) {
    BarColors out{};
    if (c.cancelled) out = {p.surface_muted, p.text_faint, p.text_faint, 1};
    else if (c.hasConflict) out = {p.danger_soft, p.danger, p.danger, 1};
    else if (lane != 0 && selected) out = {p.accent, p.accent, p.on_accent, 1};
    else if (lane != 0) out = {p.info_soft, p.info, p.text, 1};
    else out = {p.warning_soft, p.warning, p.warning, 1};
    // This is what marks a selected bar whose fill does not change, such as a cancelled or
    // unassigned one.
    if (selected || hovered) out.border = p.accent;
    out.border_width = selected || c.hasConflict ? 1.8f : 1.0f;
    return out;
}

std::vector<PlanningLane> PlanningBoard::lanes() const {
    return day_plan ? planning_board_lanes(*day_plan, mode, filter) : std::vector<PlanningLane>{};
}

// The label width is clamped here, so drawing and hit tests use the same border. The scroll goes
// in as stored and is limited by `offset()`.
BoardGeometry PlanningBoard::geometry(ui::Rect bounds, std::size_t lane_count, float scroll) const {
    return {bounds.width, bounds.height, clamp_label_width(label_width), view_start, view_end, lane_count, scroll};
}

// Paints back to front: grid and lanes, bars, the current time, then the label column and header
// over whatever scrolled beneath them, and last the tooltip and the dragged label. Moving a step
// changes what covers what.
void PlanningBoard::draw(const PlanningBoardState& s, cv::Frame& f, const ui::Theme&, ui::Rect bounds,
                         ui::Cursor cursor) const {
    // Past this line a plan exists, so `lanes_list` holds at least the unassigned lane.
    if (!day_plan || bounds.width < 1 || bounds.height < 1) return;
    const auto& p = palette;
    const auto lanes_list = lanes();
    const BoardGeometry g = geometry(bounds, lanes_list.size(), s.scroll);
    const float w = g.width, h = g.height, lw = g.label_width, off = g.offset();
    const auto local = cursor.position_in(bounds);

    f.fill_rectangle({0, 0}, {w, h}, p.surface_raised);
    const auto hours = hour_labels(view_start, view_end);
    // Draws a line for each hour in view, including those whose label `hour_labels` leaves out on
    // long ranges.
    for (int hr = static_cast<int>(std::floor(view_start / 3600)); hr <= static_cast<int>(std::ceil(view_end / 3600));
         ++hr) {
        const float x = g.x_of(static_cast<float>(hr) * 3600);
        if (x >= lw && x <= w) planning_board_line(f, {x, kBoardHeader}, {x, h}, p.border, 1);
    }
    // The lane to highlight while dragging. It stays empty over the header or below the last lane,
    // where a release would not reassign the service either.
    std::optional<std::size_t> target;
    if (s.drag && s.drag_pos.y >= kBoardHeader) {
        const auto k = g.lane_at(s.drag_pos.y);
        if (k < lanes_list.size()) target = k;
    }
    auto lane_shown = [&](std::size_t k) {
        const float top = g.lane_top(k);
        return !(top > h || top + kLaneHeight < kBoardHeader);
    };
    for (std::size_t k = 0; k < lanes_list.size(); ++k) {
        if (!lane_shown(k)) continue;
        const float top = g.lane_top(k);
        bool has = false;
        const ui::Color tint = lane_tint(k, target, p, has);
        if (has) f.fill_rectangle({0, top}, {w, kLaneHeight}, tint);
        planning_board_line(f, {0, top + kLaneHeight}, {w, top + kLaneHeight}, p.border, 1);
    }
    std::optional<std::string> tooltip;
    // The bars in view; of those of one lane at one place only the last, the one on top: a plan
    // whose services share their driver and times drew thousands over each other.
    struct ShownBar {
        const CirculationDto* c;
        std::size_t lane;
        float top, x0, x1, bw;
    };
    std::vector<ShownBar> shown;
    for (const auto& c : day_plan->circulations) {
        const auto lane = row_index_of_id(mode, c, lanes_list);
        if (!lane) continue;
        const auto bar = g.bar(c, *lane);
        if (bar.top > h || bar.top + kLaneHeight < kBoardHeader) continue;
        if (bar.left >= w || bar.right <= lw) continue;
        // Clips the bar to the plot: from just right of the label border to 8 short of the right
        // edge, where the scrollbar sits, and no narrower than 14. Hover, label and overlap tests
        // below use these clipped values.
        const float x0 = std::max(bar.left, lw + 1);
        const float x1 = std::max(std::min(bar.right, w - 8), x0 + 14);
        shown.push_back({&c, *lane, bar.top, x0, x1, std::max(x1 - x0, 14.0f)});
    }
    std::vector<bool> covered(shown.size(), false);
    {
        std::set<std::tuple<std::size_t, float, float>> places;
        // Walks backwards so the last bar at a place claims it and the earlier ones are marked
        // covered. With bars 0, 1 and 2 at the same lane, start and width, 2 is drawn while 1 and
        // 0 are skipped.
        for (std::size_t i = shown.size(); i-- > 0;)
            covered[i] = !places.insert({shown[i].lane, shown[i].x0, shown[i].bw}).second;
    }
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (covered[i]) continue;
        const CirculationDto& c = *shown[i].c;
        const std::size_t lane = shown[i].lane;
        const float top = shown[i].top, x0 = shown[i].x0, x1 = shown[i].x1, bw = shown[i].bw;
        // The header test matters for a lane scrolled partly under the header: its hidden part
        // must not react to the pointer.
        const bool hovered = local && local->y >= kBoardHeader && local->y >= top && local->y <= top + 28 &&
                             local->x >= x0 && local->x <= x1;
        const bool sel = selected && *selected == c.segmentId;
        const auto col = bar_colors(c, lane, sel, hovered, p);
        ui::Path r;
        r.rounded_rectangle({x0, top}, {bw, 28}, ui::Radius(5));
        f.fill(r, col.fill);
        f.stroke(r, col.border, stroke_of(col.border_width));
        if (auto label = bar_label(c, bw)) planning_board_text_at(f, *label, {x0 + 6, top + 6}, col.text, 11);
        // Only remembered here and painted near the end, or later bars and the label column would
        // cover it. A drag suppresses it.
        if (!s.drag && hovered)
            tooltip = c.code + " · " + c.label + " (" + text::format_hhmm(c.start) + "–" + text::format_hhmm(c.end) + ") · " +
                      c.from + " → " + c.to;
    }
    {
        // Marks the current local time to the minute. It is computed at draw time, so the line
        // moves when the board is drawn again.
        const std::tm tm = local_time(std::time(nullptr));
        const float x = g.x_of(static_cast<float>(tm.tm_hour * 3600 + tm.tm_min * 60));
        if (x >= lw && x <= w) planning_board_line(f, {x, kBoardHeader}, {x, h}, p.accent, 1.6f);
    }
    // Wipes the label column, where the full-width lane tints have already been painted; the loop
    // below lays tint, line and text again.
    f.fill_rectangle({0, kBoardHeader}, {lw, g.visible()}, p.surface_raised);
    // Estimates 6.8 pixels per character: a width of 215 leaves 195, so 28 characters.
    const auto limit = static_cast<std::size_t>(std::max((lw - 20) / 6.8f, 8.0f));
    for (std::size_t k = 0; k < lanes_list.size(); ++k) {
        if (!lane_shown(k)) continue;
        const float top = g.lane_top(k);
        bool has = false;
        const ui::Color tint = lane_tint(k, target, p, has);
        if (has) f.fill_rectangle({0, top}, {lw, 35}, tint);
        planning_board_line(f, {0, top + kLaneHeight}, {lw, top + kLaneHeight}, p.border, 1);
        const auto& lane = lanes_list[k];
        // The reason is joined before truncation, so a long name can push it out of view; the
        // danger colour still shows that the lane is unavailable.
        const std::string text = lane.unavailable ? lane.label + " · " + *lane.unavailable : lane.label;
        const ui::Color colour = k == 0 ? p.warning : lane.unavailable ? p.danger : p.text;
        planning_board_text_at(f, truncate_chars(text, limit), {10, top + 10}, colour, 12);
    }
    // Painted after lanes and bars, because a scrolled lane can start above the header's lower
    // edge.
    f.fill_rectangle({0, 0}, {w, kBoardHeader}, p.surface_muted);
    planning_board_line(f, {0, kBoardHeader}, {w, kBoardHeader}, p.border_strong, 1);
    for (const auto& hl : hours) {
        const float x = g.x_of(static_cast<float>(hl.hour) * 3600);
        // Leaves out labels hidden by the label column or too close to the right edge for their
        // text to fit.
        if (x < lw || x > w - 28) continue;
        planning_board_text_at(f, hl.text, {x + 4, 10}, p.text_faint, 11);
    }
    // Subtracts the unassigned lane, so the count is the drivers or vehicles that pass the filter.
    const std::string header = (mode == PlanningBoardMode::ByVehicle ? "Véhicules (" : "Conducteurs (") +
                               std::to_string(lanes_list.size() - 1) + ")";
    planning_board_text_at(f, header, {10, 10}, p.text_muted, 11);
    planning_board_line(f, {lw, 0}, {lw, h}, s.resizing ? p.accent : p.border_strong, s.resizing ? 2.0f : 1.0f);
    // The thumb's share of the track is the visible share of the content. With 400 visible of 1000
    // the thumb is 160; scrolled 300 out of 600, it sits halfway along the remaining 240, at 120
    // below the header.
    if (g.content() > g.visible()) {
        const float vis = g.visible(), content = g.content(), overflow = content - vis;
        const float thumb = std::max(std::min(std::max(vis / content, 0.08f), 1.0f) * vis, 24.0f);
        const float top = kBoardHeader + (vis - thumb) * (off / std::max(overflow, 1.0f));
        f.fill_rounded_rectangle({w - 7, top}, {5, thumb}, ui::Radius(2.5f), p.text_faint.with_alpha(0.55f));
    }
    if (tooltip && local) {
        // The width is estimated from the character count, between 180 and 420: 50 characters give
        // 316.
        const float bw =
            std::min(std::max(static_cast<float>(text::code_point_count(*tooltip)) * 6 + 16, 180.0f), 420.0f);
        const float bx = std::min(local->x + 12, std::max(w - bw - 10, lw));
        const float by = std::max(local->y - 26, 38.0f);
        f.fill_rounded_rectangle({bx, by}, {bw, 22}, ui::Radius(5), ui::Color{10 / 255.0f, 14 / 255.0f, 22 / 255.0f, 0.92f});
        planning_board_text_at(f, *tooltip, {bx + 7, by + 4}, ui::Color{1, 1, 1, 1}, 10.5f);
    }
    if (s.drag) {
        const float bx = s.drag_pos.x - 45, by = s.drag_pos.y - 13;
        f.fill_rounded_rectangle({bx, by}, {110, 26}, ui::Radius(6), p.accent);
        planning_board_text_at(f, s.drag->label, {bx + 8, by + 6}, p.on_accent, 11);
    }
}

// The order of the tests matters: modifier keys and a running resize are handled before the
// pointer's position is checked, because both must work outside the board.
cv::Action PlanningBoard::update(PlanningBoardState& s, const ui::Event& e, ui::Rect bounds, ui::Cursor cursor) const {
    // The key state is remembered because the wheel branch reads it from `s.ctrl` when choosing
    // between zoom and scroll.
    if (const auto* m = std::get_if<ui::event::ModifiersChanged>(&e)) {
        s.ctrl = m->modifiers.control;
        return cv::Action::none();
    }
    const bool moved = std::holds_alternative<ui::event::CursorMoved>(e);
    const auto* released = std::get_if<ui::event::ButtonReleased>(&e);
    const bool left_release = released && released->button == ui::MouseButton::Left;
    // Uses the absolute cursor position, so the border keeps following a pointer that has left the
    // board.
    if (s.resizing) {
        if (moved && cursor.position) {
            const float dx = cursor.position->x - s.resize_anchor_x;
            // A move under one pixel is not published and leaves the anchor in place, so small
            // moves add up: two of 0.6 are sent as 1.2.
            if (std::abs(dx) >= 1) {
                s.resize_anchor_x = cursor.position->x;
                return cv::Action::publish(app::Message{app::PanelResized{dx, app::PanelId::PlanningLabels}})
                    .and_capture();
            }
            return cv::Action::captured();
        }
        if (left_release) {
            s.resizing = false;
            return cv::Action::publish(app::Message{app::PanelResizeEnded{app::PanelId::PlanningLabels}})
                .and_capture()
                .and_redraw();
        }
    }
    const auto local = cursor.position_in(bounds);
    if (!local || !day_plan) {
        // A release outside the board still ends a drag or a pan.
        if (left_release && (s.drag || s.panning)) {
            s.drag.reset();
            s.panning = false;
            return cv::Action::request_redraw();
        }
        return cv::Action::none();
    }
    const auto lanes_list = lanes();
    const BoardGeometry g = geometry(bounds, lanes_list.size(), s.scroll);
    if (moved) {
        // The drag stays in the board's own state; no message goes out until the button is
        // released.
        if (s.drag) {
            s.drag_pos = *local;
            return cv::Action::request_redraw().and_capture();
        }
        // Each move is published relative to the previous one. The minus sign makes the plot
        // follow the hand: 100 pixels to the right on a plot of 1000 showing ten hours sends
        // -3600, one hour earlier.
        if (s.panning) {
            const float dx = local->x - s.pan_anchor_x;
            s.pan_anchor_x = local->x;
            return cv::Action::publish(app::Message{app::PlanningPan{-dx / g.plot_width() * (view_end - view_start)}})
                .and_capture();
        }
        // Redraws so the hover border and the tooltip follow the pointer.
        return cv::Action::request_redraw();
    }
    if (const auto* pressed = std::get_if<ui::event::ButtonPressed>(&e)) {
        if (pressed->button != ui::MouseButton::Left) return cv::Action::none();
        s.drag_pos = *local;
        s.press_pos = *local;
        s.pan_anchor_x = local->x;
        const auto t = now();
        // `last_click` is set by presses on the label border and on empty plot; a press on a bar
        // returns before reaching it.
        const bool double_click = s.last_click && t - *s.last_click < kDoubleClick;
        // Tested before the header and label checks, so the border can be grabbed over the board's
        // full height.
        if (std::abs(local->x - g.label_width) <= kEdgeBand) {
            if (double_click) {
                // Forgetting the click makes a third quick press start afresh instead of counting
                // as another double click.
                s.last_click.reset();
                return cv::Action::publish(app::Message{app::PanelReset{app::PanelId::PlanningLabels}}).and_capture();
            }
            s.last_click = t;
            s.resizing = true;
            s.resize_anchor_x = cursor.position->x;
            return cv::Action::captured();
        }
        if (local->y < kBoardHeader || local->x < g.label_width) return cv::Action::none();
        std::size_t lane = 0;
        // A press on a bar starts a drag at once; whether it was a click or a move is decided at
        // release. The source lane is kept to recognise a drop back on itself.
        if (const auto* c = item_at(*this, g, lanes_list, *local, lane)) {
            s.drag = PlanningDrag{drag_label(*c), c->segmentId, lane};
            return cv::Action::request_redraw().and_capture();
        }
        if (double_click) {
            s.last_click.reset();
            return cv::Action::publish(app::Message{app::PlanningResetView{}}).and_capture();
        }
        s.last_click = t;
        s.panning = true;
        return cv::Action::captured();
    }
    if (left_release) {
        s.panning = false;
        if (!s.drag) return cv::Action::none();
        // The drag is taken out of the state before any decision, so whichever return follows,
        // none is left running.
        const PlanningDrag drag = std::move(*s.drag);
        s.drag.reset();
        // Straight distance between press and release: a bar carried away and brought back to its
        // start counts as a click.
        const float dist = std::hypot(local->x - s.press_pos.x, local->y - s.press_pos.y);
        if (dist >= kDragThreshold && local->y >= kBoardHeader) {
            const auto target = g.lane_at(local->y);
            // Lane 0 has no id, so a drop there sends an empty one. A drop on the source lane or
            // below the last lane falls through and selects the service instead.
            if (target != drag.source_lane && target < lanes_list.size())
                return cv::Action::publish(app::Message{app::PlanningItemDropped{lanes_list[target].id, drag.segment_id}})
                    .and_capture();
        }
        return cv::Action::publish(app::Message{app::SelectPlanningItem{drag.segment_id}}).and_capture();
    }
    if (const auto* wheel = std::get_if<ui::event::WheelScrolled>(&e)) {
        const float dy = wheel->unit == ui::ScrollUnit::Pixels ? wheel->dy / 30 : wheel->dy;
        // Over the header, or with Ctrl held, the wheel zooms. The anchor is the time under the
        // pointer, the inverse of `x_of`: with the figures given there, x = 415 gives 28800, which
        // is 08:00.
        if (local->y < kBoardHeader || s.ctrl) {
            const float anchor = view_start + (local->x - g.label_width) / g.plot_width() * g.span();
            return cv::Action::publish(app::Message{app::PlanningZoomAt{dy > 0 ? 0.85f : 1.18f, anchor}}).and_capture();
        }
        const float max_scroll = std::max(static_cast<float>(lanes_list.size()) * kLaneHeight - g.height + 74, 0.0f);
        // A positive `dy` moves towards the first lane. Limiting the stored value as well means
        // turning back at the end responds at once, with no excess to unwind.
        s.scroll = std::clamp(s.scroll - kScrollStep * dy, 0.0f, max_scroll);
        return cv::Action::request_redraw().and_capture();
    }
    return cv::Action::none();
}

// Mirrors the states of `update`: a resize keeps its cursor anywhere, and a drag or pan keeps the
// grabbing hand outside the board.
ui::MouseInteraction PlanningBoard::mouse_interaction(const PlanningBoardState& s, ui::Rect bounds,
                                                      ui::Cursor cursor) const {
    if (s.resizing) return ui::MouseInteraction::ResizeHorizontal;
    const bool grabbing = s.drag || s.panning;
    if (const auto local = cursor.position_in(bounds)) {
        // Uses the same clamped width as `geometry()`, so the resize cursor appears exactly where
        // a press would start a resize.
        if (std::abs(local->x - clamp_label_width(label_width)) <= kEdgeBand) return ui::MouseInteraction::ResizeHorizontal;
        return grabbing ? ui::MouseInteraction::Grabbing : ui::MouseInteraction::Pointer;
    }
    return grabbing ? ui::MouseInteraction::Grabbing : ui::MouseInteraction::None;
}

}  // namespace melvora::views
