/*
 * Lays the graph's trips out as bars in horizontal lanes, one lane per vehicle block and as many
 * extra lanes as the trips without a block need. The lanes are not stored: drawing, hit testing
 * and scrolling each rebuild them from the trips with `graph_vehicle_lanes`, so that they agree on
 * the order and number of lanes. The one lasting state used is the scroll offset, which
 * `scroll_lanes` writes. Drawing and hit testing both clamp it through `lane_scroll_drawn`, so the
 * lane under the pointer is the lane seen there.
 */
#include "views/graph/graph_lanes.hpp"

#include "text/format.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>

namespace melvora::views {

using ui::Color;
using ui::Point;
using ui::Size;

namespace {

// Orders block codes by leading text, then by number, so that "A2" comes before "A10". The full
// text comes last and keeps "A2" and "A02" apart, as two different lanes.
struct LaneKey {
    std::string prefix;
    // A code without digits, or whose number does not fit, keeps this maximum and comes after the
    // numbered codes of the same prefix.
    std::uint64_t number = std::numeric_limits<std::uint64_t>::max();
    std::string text;
    friend bool operator<(const LaneKey& a, const LaneKey& b) {
        return std::tie(a.prefix, a.number, a.text) < std::tie(b.prefix, b.number, b.text);
    }
};

std::string trimmed(const std::string& s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    std::size_t b = 0, e = s.size();
    while (b < e && blank(s[b])) ++b;
    while (e > b && blank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Only the first run of digits counts as the number: "V12b3" gives prefix "V" and number 12, and
// the rest matters only through `text`.
LaneKey lane_key(const std::string& code) {
    LaneKey k;
    k.text = code;
    std::size_t i = 0;
    while (i < code.size() && (code[i] < '0' || code[i] > '9')) ++i;
    k.prefix = code.substr(0, i);
    if (i < code.size()) {
        std::uint64_t v = 0;
        bool fits = true;
        for (; i < code.size() && code[i] >= '0' && code[i] <= '9'; ++i) {
            const auto digit = static_cast<std::uint64_t>(code[i] - '0');
            // Tested before multiplying, as unsigned arithmetic would wrap silently and give a
            // wrong order. The loop still runs to the end of the digits, but the number is then
            // not used.
            if (v > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) fits = false;
            else v = v * 10 + digit;
        }
        if (fits) k.number = v;
    }
    return k;
}

void stable_by_start(std::vector<const GraphTripDto*>& v) {
    std::stable_sort(v.begin(), v.end(),
                     [](const GraphTripDto* a, const GraphTripDto* b) { return trip_start(*a) < trip_start(*b); });
}

// The stored offset may exceed the range after lanes disappear or the view grows, so it is clamped
// again at each use. When all the lanes fit, the upper limit is 0 and nothing scrolls.
float lane_scroll_drawn(std::size_t lanes, float stored, float h) {
    const float content = kGraphLaneHeight * static_cast<float>(lanes) + 12;
    const float visible = std::max(h - kGraphHeader, 40.0f);
    return std::clamp(stored, 0.0f, std::max(content - visible, 0.0f));
}

Color lane_colour(const VehicleLane& l, const theme::UiPalette& p) { return graph_vehicle_colour(l.colour_key, p); }

}  // namespace

// The lanes hold pointers into `trips`, which must outlive them unchanged. A block code that is
// absent or only blanks makes a trip unassigned.
std::vector<VehicleLane> graph_vehicle_lanes(const std::vector<GraphTripDto>& trips) {
    std::map<LaneKey, VehicleLane> keyed;
    std::vector<const GraphTripDto*> loose;
    for (const GraphTripDto& t : trips) {
        const std::string code = t.vehicleBlockCode ? trimmed(*t.vehicleBlockCode) : std::string();
        if (code.empty()) {
            loose.push_back(&t);
            continue;
        }
        // Codes are compared trimmed, so "V1" and "V1 " share a lane; its label and colour key
        // come from the code of the first trip met, as written.
        auto [it, fresh] = keyed.try_emplace(lane_key(code));
        if (fresh) {
            it->second.colour_key = *t.vehicleBlockCode;
            it->second.label = "Voit. " + *t.vehicleBlockCode;
        }
        it->second.trips.push_back(&t);
    }
    std::vector<VehicleLane> out;
    // The map already yields the lanes in `LaneKey` order; only the trips inside each one still
    // need sorting.
    for (auto& [key, lane] : keyed) {
        stable_by_start(lane.trips);
        out.push_back(std::move(lane));
    }
    stable_by_start(loose);
    std::vector<VehicleLane> extra;
    std::vector<std::int64_t> ends;
    // Each trip, in start order, goes to the first lane that has been free for at least 120 s. For
    // trips 0–1000, 1060–2000 and 1120–1500, the second finds 1000 + 120 > 1060 and opens a second
    // lane, and the third fits the first lane exactly. The sort above is needed, as only the last
    // end of each lane is kept.
    for (const GraphTripDto* t : loose) {
        std::size_t k = 0;
        while (k < extra.size() && ends[k] + 120 > trip_start(*t)) ++k;
        if (k == extra.size()) {
            extra.emplace_back();
            ends.push_back(0);
            extra.back().unassigned = true;
        }
        extra[k].trips.push_back(t);
        ends[k] = trip_end(*t);
    }
    for (std::size_t k = 0; k < extra.size(); ++k)
        extra[k].label = extra.size() == 1 ? "Non affectées" : "Non affect. #" + std::to_string(k + 1);
    for (VehicleLane& l : extra) out.push_back(std::move(l));
    return out;
}

void draw_vehicle_lanes(const TimeDistanceGraph& g, const TimeDistanceGraphState& s, ui::canvas::Frame& f,
                        Color line_colour, const TripHighlight& highlighted) {
    const float w = f.width(), h = f.height();
    const GraphGeometry geo(g, w, h);
    const Color sunken = g.palette.is_dark ? Color::hex(0x1A2130) : Color::hex(0xF7F9FC);
    const Color card = g.palette.is_dark ? Color::hex(0x141924) : Color::hex(0xFFFFFF);
    const Color border_soft = g.palette.is_dark ? Color::hex(0x1C2333) : Color::hex(0xE9EDF4);
    const std::vector<VehicleLane> lanes = graph_vehicle_lanes(g.graph->trips);
    const float content = kGraphLaneHeight * static_cast<float>(lanes.size()) + 12;
    const float visible = std::max(h - kGraphHeader, 40.0f);
    const float scroll = lane_scroll_drawn(lanes.size(), s.lane_scroll, h);
    auto top = [&](std::size_t k) { return kGraphHeader + kGraphLaneHeight * static_cast<float>(k) - scroll; };
    // A lane partly hidden by the header or the bottom edge still counts as shown.
    auto shown = [&](float y) { return !(y > h || y + kGraphLaneHeight < kGraphHeader); };
    for (std::size_t k = 0; k < lanes.size(); ++k) {
        const float y = top(k);
        if (!shown(y)) continue;
        const VehicleLane& lane = lanes[k];
        if (k % 2 == 1)
            f.fill_rectangle({kGraphLabelWidth, y}, Size{std::max(w - kGraphLabelWidth, 0.0f), kGraphLaneHeight},
                             sunken.with_alpha(0.25f));
        ui::StrokeStyle bottom;
        bottom.width = 0.8f;
        f.stroke(ui::Path().move_to({kGraphLabelWidth, y + 28}).line_to({w, y + 28}), border_soft, bottom);
        const Color lc = lane_colour(lane, g.palette);
        // The thin line marks the wait between two trips of one vehicle. Unassigned lanes get
        // none, since their trips share a lane only for want of space.
        if (!lane.unassigned) {
            for (std::size_t i = 1; i < lane.trips.size(); ++i) {
                const GraphTripDto& a = *lane.trips[i - 1];
                const GraphTripDto& b = *lane.trips[i];
                // Trips that overlap within a block have no wait between them.
                if (trip_start(b) < trip_end(a)) continue;
                const float xa = std::max(geo.x_of(trip_end(a)), kGraphLabelWidth);
                const float xb = std::max(geo.x_of(trip_start(b)), kGraphLabelWidth);
                if (xb <= xa) continue;
                ui::StrokeStyle idle;
                idle.width = 1.6f;
                f.stroke(ui::Path().move_to({xa, y + 14}).line_to({xb, y + 14}), lc.with_alpha(0.45f), idle);
            }
        }
        for (const GraphTripDto* t : lane.trips) {
            // Only the bar being dragged moves, by the shift not yet applied; its lane and the
            // idle lines still follow the stored times.
            const double d = s.dragging && s.dragged_trip == t->id ? s.drag_shift : 0;
            const float x1 = std::max(geo.x_of(trip_start(*t) + d), kGraphLabelWidth);
            const float x2 = std::max(x1 + 18, geo.x_of(trip_end(*t) + d));
            if (x2 < kGraphLabelWidth || x1 > w) continue;
            f.fill_rounded_rectangle({x1, y + 4}, Size{x2 - x1, 20}, ui::Radius(4), graph_trip_colour(g, *t, line_colour, highlighted(t->id)));
            // The label depends on the room: none up to 34 pixels, code and start up to 86, the
            // end time as well beyond that. The times include the drag, so they show where the
            // trip would land.
            if (x2 - x1 > 34) {
                const auto start = static_cast<std::int32_t>(trip_start(*t) + d);
                const auto end = static_cast<std::int32_t>(trip_end(*t) + d);
                std::string label = x2 - x1 > 86 ? t->code + " · " + text::format_hhmm(start) + "-" +
                                                       text::format_hhmm(end)
                                                 : t->code + " " + text::format_hhmm(start);
                graph_text(f, std::move(label), {x1 + 5, y + 8}, 10, Color::hex(0xFFFFFF));
            }
        }
    }
    f.fill_rectangle({0, kGraphHeader}, Size{kGraphLabelWidth, visible}, card);
    for (std::size_t k = 0; k < lanes.size(); ++k) {
        const float y = top(k);
        if (!shown(y)) continue;
        const VehicleLane& lane = lanes[k];
        const Color c = lane.unassigned ? g.palette.warning : lane_colour(lane, g.palette);
        f.fill_circle({12, y + 14}, 4, c);
        graph_text(f, lane.label + " (" + std::to_string(lane.trips.size()) + " c.)", {22, y + 7}, 11,
            lane.unassigned ? g.palette.warning : g.palette.text);
    }
    if (visible < content) {
        // With 400 pixels visible out of 1000, the thumb is 160 long; at a scroll of 300 out of
        // 600 it lies (400 - 160) / 2 = 120 below the header. The minimum of 24 keeps it visible
        // with many lanes.
        const float thumb = std::max(std::min(std::max(visible / content, 0.08f), 1.0f) * visible, 24.0f);
        const float y = kGraphHeader + (visible - thumb) * scroll / std::max(content - visible, 1.0f);
        f.fill_rounded_rectangle({w - 7, y}, Size{5, thumb}, ui::Radius(2.5f), g.palette.text_faint.with_alpha(0.55f));
    }
}

// Finds the lane from the height first, then searches only that lane's trips. The label column and
// the header never hit.
const GraphTripDto* lane_hit_test(const TimeDistanceGraph& g, float x, float y, float w, float h, float lane_scroll) {
    if (x < kGraphLabelWidth || y < kGraphHeader) return nullptr;
    const std::vector<VehicleLane> lanes = graph_vehicle_lanes(g.graph->trips);
    const float scroll = lane_scroll_drawn(lanes.size(), lane_scroll, h);
    const float idx = std::floor((y - kGraphHeader + scroll) / kGraphLaneHeight);
    if (idx < 0 || idx >= static_cast<float>(lanes.size())) return nullptr;
    const GraphGeometry geo(g, w, h);
    for (const GraphTripDto* t : lanes[static_cast<std::size_t>(idx)].trips) {
        const float x1 = geo.x_of(trip_start(*t));
        const float x2 = geo.x_of(trip_end(*t));
        // Uses the same minimum width of 18 pixels as the drawing, so that a very short trip can
        // still be picked.
        if (x1 <= x && x <= std::max(x1 + 18, x2)) return t;
    }
    return nullptr;
}

void scroll_lanes(const TimeDistanceGraph& g, TimeDistanceGraphState& s, float dy, float h) {
    // Without a graph there are no lanes, the bound is 0 and the scroll returns to the top.
    const std::size_t n = g.graph ? graph_vehicle_lanes(g.graph->trips).size() : 0;
    const float bound = std::max(kGraphLaneHeight * static_cast<float>(n) + 16 - std::max(h - kGraphHeader, 40.0f), 0.0f);
    s.lane_scroll = std::clamp(s.lane_scroll - 42 * dy, 0.0f, bound);
}

}  // namespace melvora::views
