/*
 * Draws the time boards of vehicle blocks and driver duties and turns pointer input on them into
 * app messages. One template, TimeBoard, does the work for both; RowsOf picks a set of static
 * functions and constants that supplies whatever differs, such as titles, colours, row content and
 * messages. Drawing goes from the background through the visible rows to the front layer, and a
 * trip under the cursor hands its tooltip text up to that last step. Drawing and input use the
 * same geometry and scroll, so a click meets the row that is seen.
 */
#include "views/blocks/boards.hpp"

#include <algorithm>
#include <cstdio>
#include <type_traits>

#include "app/message/blocks.hpp"
#include "app/message/duties.hpp"
#include "text/format.hpp"

namespace melvora::views {

namespace {

namespace cv = ui::canvas;

// These are plain functions, so their addresses can sit in the constexpr kMessages tables below.
// Each block function has a duty twin with the same signature, which lets shared input code serve
// both boards.
app::Message select_block(const Uuid& id) { return app::SelectVehicleBlock{id}; }
app::Message pan_blocks(float d) { return app::BlockBoardPan{d}; }
app::Message zoom_blocks(float k, float a) { return app::BlockBoardZoomAt{k, a}; }
app::Message select_duty(const Uuid& id) { return app::SelectDriverDuty{id}; }
app::Message pan_duties(float d) { return app::DutyBoardPan{d}; }
app::Message zoom_duties(float k, float a) { return app::DutyBoardZoomAt{k, a}; }

// Rounds to a whole number for the narrow label column: 49.6 becomes "50".
std::string whole(double v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
}

ui::Color white() { return {1, 1, 1, 1}; }

/// Draws the trip's bar; returns whether the cursor is over it.
bool draw_trip(cv::Frame& f, const TimeBoardGeometry& g, const BlockTripDto& t, float y, const theme::UiPalette& p,
               std::optional<ui::Point> local, bool header_blocks) {
    const float x1 = g.xc(static_cast<float>(t.start));
    // A trip that starts beyond the right edge or ends before the label column is not drawn, and
    // it reports no hover either.
    if (x1 > g.width || g.x(static_cast<float>(t.end)) < g.label) return false;
    // A very short trip still gets a bar 4 wide, so it can be seen and pointed at when zoomed far
    // out.
    const float x2 = std::max(g.x(static_cast<float>(t.end)), x1 + 4);
    f.fill_rounded_rectangle({x1, y + 6}, {x2 - x1, 24}, ui::Radius(4), trip_colour(t.lineColor, p));
    if (auto label = trip_bar_label(t.line, t.code, x2 - x1)) board_text(f, *label, {x1 + 4, y + 10}, white(), 10);
    // The sensitive area runs from y + 4 to y + 32, 2 more than the bar above and below. With
    // header_blocks set, a bar scrolled under the header does not react to the cursor.
    return local && local->x >= x1 && local->x <= x2 && local->y >= y + 4 && local->y <= y + 32 &&
           (!header_blocks || local->y >= kTimeBoardHeader);
}

}  // namespace

std::string block_row_title(const VehicleBlockDto& b) {
    return b.code + " (" + std::to_string(b.trips.size()) + " c.)";
}

std::string block_row_detail(const VehicleBlockDto& b) {
    return whole(b.commercialKm) + " km · HLP " + whole(b.deadheadKm);
}

std::string block_trip_tooltip(const BlockTripDto& t) {
    return t.line + " " + t.code + " · " + text::format_hhmm(t.start) + "–" + text::format_hhmm(t.end) + " · " + t.fromStop +
           " → " + t.toStop;
}

// A forced return may be recorded on the link or in the block's list of trip ids; either is
// enough. Both indexes are checked first, so a short link list or a k past the last trip is
// allowed. The side panel uses this function too, which keeps panel and board in agreement.
bool forced_return_after(const VehicleBlockDto& b, std::size_t k) {
    if (k < b.links.size() && b.links[k].forcedDepotReturn) return true;
    if (k >= b.trips.size()) return false;
    return std::find(b.forcedDepotReturnAfterTripIds.begin(), b.forcedDepotReturnAfterTripIds.end(), b.trips[k].id) !=
           b.forcedDepotReturnAfterTripIds.end();
}

std::string duty_row_title(const DutyDto& d) { return d.code + " · " + text::format_duration_hm(d.workSeconds); }

std::string duty_row_detail(const DutyDto& d) {
    return text::format_hhmm(d.signOn) + "–" + text::format_hhmm(d.signOff) + " (" + std::to_string(d.pieces) + " p.)";
}

std::string duty_trip_tooltip(const DutyDto& d, const BlockTripDto& t) {
    return d.code + " · " + t.line + " " + t.code + " · " + text::format_hhmm(t.start) + "–" + text::format_hhmm(t.end);
}

// Issues of other severities do not count, so they leave the title in its normal colour.
bool duty_has_error(const DutyDto& d) {
    return std::any_of(d.issues.begin(), d.issues.end(), [](const DutyIssueDto& i) { return i.severity == "Error"; });
}

// What differs between the two boards.

namespace {

// The vehicle side of the board. DutyRows must offer the same names, since TimeBoard uses both
// through them. A block's title is marked when its issue count is above zero.
struct BlockRows {
    static constexpr float kLabel = kBlockBoardLabel;
    static constexpr const char* kHeading = "Voitures (";
    static constexpr float kTipMin = 180, kTipMax = 360;
    static constexpr TimeBoardMessages kMessages{select_block, pan_blocks, zoom_blocks, false};
    static std::string title(const VehicleBlockDto& b) { return block_row_title(b); }
    static std::string detail(const VehicleBlockDto& b) { return block_row_detail(b); }
    static bool flagged(const VehicleBlockDto& b) { return b.issues > 0; }
    static bool striped() { return false; }

    /// Pull-out and pull-in, links and pennants, then the trips.
    static void body(cv::Frame& f, const TimeBoardGeometry& g, const VehicleBlockDto& b, float y,
                     const theme::UiPalette& p, std::optional<ui::Point> local, std::optional<std::string>& tooltip) {
        // front() and back() need at least one trip; an empty block draws nothing here.
        if (!b.trips.empty()) {
            const ui::Color depot = p.info.with_alpha(0.45f);
            const auto first = static_cast<float>(b.trips.front().start);
            const auto last = static_cast<float>(b.trips.back().end);
            if (b.pullOut > 0) {
                const float a = g.xc(first - static_cast<float>(b.pullOut)), z = g.xc(first);
                // The bar covers the time just before the first trip: a start of 1000 with a
                // pull-out of 200 runs from 800 to 1000. Widths of 1 or less are skipped.
                if (z - a > 1) f.fill_rounded_rectangle({a, y + 11}, {z - a, 14}, ui::Radius(2), depot);
            }
            if (b.pullIn > 0) {
                const float a = g.xc(last), z = g.xc(last + static_cast<float>(b.pullIn));
                if (z - a > 1) f.fill_rounded_rectangle({a, y + 11}, {z - a, 14}, ui::Radius(2), depot);
            }
        }
        // Written as k + 1 < size because size() - 1 would wrap around for an empty block.
        for (std::size_t k = 0; k + 1 < b.trips.size(); ++k) {
            const float xe = g.xc(static_cast<float>(b.trips[k].end));
            const float xn = g.xc(static_cast<float>(b.trips[k + 1].start));
            // When the next trip starts at or before the end of this one on screen, there is no
            // gap to draw, and the pennant is skipped as well.
            if (xn <= xe) continue;
            const BlockLinkDto* link = k < b.links.size() ? &b.links[k] : nullptr;
            const bool forced = forced_return_after(b, k);
            const bool flagged = forced || (link && link->issue);
            // A forced return or an issue comes first, then an empty run, then the neutral colour
            // for a plain wait.
            const ui::Color c = flagged ? p.danger : link && link->deadhead > 0 ? p.info : p.border_strong;
            board_line(f, {xe, y + 18}, {xn, y + 18}, c, flagged ? 2.4f : 1.4f);
            if (forced) {
                // The pennant stands in the middle of the gap: from 100 to 140 the pole is at 120
                // and the tip at 126.
                const float m = (xe + xn) / 2;
                ui::Path flag;
                flag.move_to({m, y + 6}).line_to({m + 6, y + 10}).line_to({m, y + 14}).close();
                f.fill(flag, p.danger);
                board_line(f, {m, y + 6}, {m, y + 18}, p.danger, 1.4f);
            }
        }
        // Trips come last, so their bars lie over the links. Where bars overlap, the later trip is
        // on top and its tooltip wins too.
        for (const BlockTripDto& t : b.trips)
            if (draw_trip(f, g, t, y, p, local, false)) tooltip = block_trip_tooltip(t);
    }
};

struct DutyRows {
    static constexpr float kLabel = kDutyBoardLabel;
    static constexpr const char* kHeading = "Services (";
    static constexpr float kTipMin = 160, kTipMax = 340;
    static constexpr TimeBoardMessages kMessages{select_duty, pan_duties, zoom_duties, true};
    static std::string title(const DutyDto& d) { return duty_row_title(d); }
    static std::string detail(const DutyDto& d) { return duty_row_detail(d); }
    static bool flagged(const DutyDto& d) { return duty_has_error(d); }
    static bool striped() { return true; }

    /// The span bar from sign-on to sign-off, then the trips.
    static void body(cv::Frame& f, const TimeBoardGeometry& g, const DutyDto& d, float y, const theme::UiPalette& p,
                     std::optional<ui::Point> local, std::optional<std::string>& tooltip) {
        const float s1 = g.xc(static_cast<float>(d.signOn));
        if (s1 < g.width && g.x(static_cast<float>(d.signOff)) > g.label) {
            const float s2 = std::max(g.x(static_cast<float>(d.signOff)), s1 + 4);
            // The bar is cut at the right edge: with a width of 800, a span from 700 to 950 is
            // drawn 100 wide.
            f.fill_rounded_rectangle({s1, y + 12}, {std::min(s2 - s1, g.width - s1), 12}, ui::Radius(3), p.surface_hover);
        }
        for (const BlockTripDto& t : d.trips)
            if (draw_trip(f, g, t, y, p, local, true)) tooltip = duty_trip_tooltip(d, t);
    }
};

// Any row type other than VehicleBlockDto falls to DutyRows, so a third board needs its own case
// here.
template <typename Row>
using RowsOf = std::conditional_t<std::is_same_v<Row, VehicleBlockDto>, BlockRows, DutyRows>;

}  // namespace

template <typename Row>
TimeBoardGeometry TimeBoard<Row>::geometry(ui::Rect bounds, float scroll) const {
    // Without rows the count is 0, so a board that has no data still gets a valid geometry.
    return {bounds.width, bounds.height, RowsOf<Row>::kLabel, start, end, rows ? rows->size() : 0, scroll};
}

template <typename Row>
void TimeBoard<Row>::draw(const TimelineBoardState& s, cv::Frame& f, const ui::Theme&, ui::Rect bounds,
                          ui::Cursor cursor) const {
    using R = RowsOf<Row>;
    if (bounds.width < 1 || bounds.height < 1) return;
    const auto& p = palette;
    const TimeBoardGeometry g = geometry(bounds, s.scroll);
    const float w = g.width, L = g.label;
    const auto local = cursor.position_in(bounds);
    draw_board_back(f, g, p);
    std::optional<std::string> tooltip;
    const std::size_t n = rows ? rows->size() : 0;
    for (std::size_t i = 0; i < n; ++i) {
        // Rows scrolled out of view are skipped before any text or shape is made for them.
        if (!g.row_shown(i)) continue;
        const Row& r = (*rows)[i];
        const float y = g.row_top(i);
        const bool sel = selected && *selected == r.id;
        // Selection takes precedence over the stripe, which only the duty board has, on every
        // second row.
        if (sel) f.fill_rectangle({0, y}, {w, kTimeBoardRow}, p.accent_soft);
        else if (R::striped() && i % 2 == 1) f.fill_rectangle({0, y}, {w, kTimeBoardRow}, p.surface_muted.with_alpha(0.25f));
        board_line(f, {0, y + kTimeBoardRow}, {w, y + kTimeBoardRow}, p.border, 1);
        R::body(f, g, r, y, p, local, tooltip);
        // Painted after the row's content so that bars reaching into the label column are covered
        // and the text stays readable.
        f.fill_rectangle({0, y}, {L, 35}, sel ? p.accent_soft : p.surface_raised);
        // The label column holds the row's title and detail, cut with "…" to its width.
        board_text(f, f.cut_text(R::title(r), 11.5f, L - 14), {10, y + 5}, R::flagged(r) ? p.danger : p.text, 11.5f);
        board_text(f, f.cut_text(R::detail(r), 9.5f, L - 14), {10, y + 19}, p.text_faint, 9.5f);
    }
    // Comes after all rows so the heading and the tooltip lie on top of them.
    draw_board_front(f, g, p, R::kHeading + std::to_string(n) + ")", tooltip, local, R::kTipMin, R::kTipMax);
}

template <typename Row>
cv::Action TimeBoard<Row>::update(TimelineBoardState& s, const ui::Event& e, ui::Rect bounds, ui::Cursor cursor) const {
    // The ids keep the order of the rows, so a row index found from the geometry is also the index
    // of its id.
    std::vector<Uuid> ids;
    if (rows)
        for (const auto& r : *rows) ids.push_back(r.id);
    return time_board_update(s, e, bounds, cursor, geometry(bounds, s.scroll), ids, RowsOf<Row>::kMessages);
}

// The template bodies live in this file, so other files can link only against the row types
// instantiated here. A new row type needs a line of its own.
template class TimeBoard<VehicleBlockDto>;
template class TimeBoard<DutyDto>;

}  // namespace melvora::views
