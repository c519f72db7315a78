/*
 * Paints the topmost canvas of the map from a copied NetworkLayerInputs and the pointer position,
 * keeping nothing between frames. draw_map_overlay first draws the hover box, then lays out the
 * rest from the bottom edge up. The status line is wrapped and measured first, because its width
 * and height decide where the scale bar goes, and the credit line in turn hangs above the scale
 * bar. scale_bar, status_text and hover_text only compute values or text and can be used without a
 * frame.
 */
#include "views/network_map/overlay.hpp"

#include "map/camera.hpp"
#include "text/format.hpp"
#include "views/network_map/primitives.hpp"
#include "views/network_map/tiles_layer.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <string_view>
#include <vector>

namespace melvora::views::map {

using namespace melvora::map;

namespace {

/// printf-style number text.
std::string fixed(const char* format, double v) {
    // The format must consume exactly one double. Text beyond 63 characters is cut by snprintf
    // rather than overrunning the buffer.
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

ui::Color panel(float alpha) { return {0.0392f, 0.0549f, 0.0863f, alpha}; }
const ui::Color kWhite{1, 1, 1, 1};

void text_at(ui::canvas::Frame& f, std::string s, ui::Point at, float size) {
    ui::canvas::Text t;
    t.content = std::move(s);
    t.position = at;
    t.color = kWhite;
    t.size = size;
    t.line_height = 1.2f;
    f.fill_text(t);
}

std::int32_t saturate_seconds(double v) {
    // Not-a-number is the one value unequal to itself. It has to leave here, because it would fail
    // both range tests below and reach the cast, which is undefined for it; infinities are caught
    // by those tests.
    if (!(v == v)) return 0;
    const double r = std::round(v);
    if (r <= double(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
    if (r >= double(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(r);
}

class OverlayProgram final : public ui::canvas::Program<> {
public:
    explicit OverlayProgram(NetworkLayerInputs in) : in_(std::move(in)) {}
    void draw(const std::monostate&, ui::canvas::Frame& frame, const ui::Theme&, ui::Rect bounds,
              ui::Cursor cursor) const override {
        draw_map_overlay(frame, in_, cursor.position_in(bounds));
    }

private:
    NetworkLayerInputs in_;
};

}  // namespace

ScaleBar scale_bar(double center_y, double zoom) {
    const double pi = std::numbers::pi;
    // Inverse Web Mercator: center_y = 0.5 gives sinh(0) = 0, the equator, and smaller values lie
    // further north.
    const double lat = std::atan(std::sinh(pi - 2 * pi * center_y)) * 180.0 / pi;
    const double phi = lat * 0.017453292519943295;
    // Metres per pixel shrink with the cosine of the latitude. The floor of 0.1 keeps the value
    // away from zero near the poles, since step is divided by it below.
    const double mpp = std::max(std::fabs(std::cos(phi)), 0.1) * 40075016.686 / world_size(zoom);
    const double m95 = 95 * mpp;
    static constexpr std::array<double, 9> steps{50, 100, 200, 500, 1000, 2000, 5000, 10000, 25000};
    // Takes the first step at least as long as 95 px, so the table must stay ascending; 50 km is
    // left when none is long enough. At 10 m per pixel, 95 px are 950 m, the step is 1000 and the
    // bar is 100 px long, labelled "1 km".
    double step = 50000;
    for (const double s : steps) {
        if (m95 <= s) {
            step = s;
            break;
        }
    }
    ScaleBar bar;
    bar.step = step;
    bar.label = step < 1000 ? fixed("%.0f", step) + " m" : fixed("%.0f", step / 1000) + " km";
    bar.length = static_cast<float>(std::clamp(step / mpp, 40.0, 160.0));
    return bar;
}

std::string status_text(double zoom, std::size_t lines, std::size_t stops, std::size_t segments,
                        app::Basemap basemap) {
    return "Zoom " + fixed("%.1f", zoom) + " · " + std::to_string(lines) + " lignes · " + std::to_string(stops) +
           " arrêts · " + std::to_string(segments) + " tronçons · " + std::string(basemap_label(basemap));
}

std::string hover_text(const NetworkLayerInputs& in, ui::Point pointer, float w, float h) {
    if (!in.scene) return {};
    // Stops are tried before links, so a stop wins where a link passes under it. The index
    // returned refers to the same scene vector that was passed in.
    if (const auto i = pick_map_stop(in.scene->points, in.camera, pointer.x, pointer.y, w, h)) {
        const app::MapScenePoint& p = in.scene->points[*i];
        return p.code.empty() ? p.name : p.name + " (" + p.code + ")";
    }
    if (const auto i = pick_map_link(in.scene->segments, in.camera, pointer.x, pointer.y, w, h)) {
        const app::MapSegment& s = in.scene->segments[*i];
        const std::string time =
            s.travel_time ? " · " + text::format_duration_hm(saturate_seconds(*s.travel_time)) : std::string();
        return s.label + " · " + fixed("%.0f", s.length) + " m" + time;
    }
    return {};
}

void draw_map_overlay(ui::canvas::Frame& frame, const NetworkLayerInputs& in, std::optional<ui::Point> pointer) {
    const float w = frame.width(), h = frame.height();
    if (w < 1 || h < 1) return;
    if (pointer) {
        const std::string text = hover_text(in, *pointer, w, h);
        if (!text.empty()) {
            // The width is estimated from the character count, not measured: 10 characters give 65
            // + 18 = 83 px, and the box stops growing at 380.
            const float bw = std::min(float(char_count(text)) * 6.5f + 18, 380.0f);
            // The right-edge limit is applied first and the left margin last, so on a map too
            // narrow for the box its left side stays visible.
            const float x = std::max(std::min(pointer->x + 14, w - bw - 8), 8.0f);
            const float y = std::max(pointer->y - 28, 8.0f);
            ui::Path box;
            box.rounded_rectangle({x, y}, {bw, 22}, 5.0f);
            frame.fill(box, panel(0.94f));
            frame.stroke(box, in.palette.border, round_stroke(1));
            text_at(frame, text, {x + 8, y + 4.5f}, 11);
        }
    }
    const std::string status = status_text(in.camera.zoom, in.map ? in.map->lines.size() : 0,
                                           in.scene ? in.scene->points.size() : 0,
                                           in.scene ? in.scene->segments.size() : 0, in.basemap);
    // A status line wider than the map breaks between its parts, each line as full as it fits.
    constexpr float kStatusSize = 11, kStatusLine = kStatusSize * 1.2f;
    // 24 is the 12 px margin on both sides of the status box, 16 its 8 px inner padding on both
    // sides.
    const float room = std::max(w - 24 - 16, 0.0f);
    std::vector<std::string> lines;
    float widest = 0;
    if (frame.measure_text(status, kStatusSize, 1.2f).width <= room) {
        lines.push_back(status);
        widest = frame.measure_text(status, kStatusSize, 1.2f).width;
    } else {
        constexpr std::string_view kJoin = " · ";
        std::size_t from = 0;
        while (from <= status.size()) {
            const std::size_t at = status.find(kJoin, from);
            const std::string part = status.substr(from, at == std::string::npos ? std::string::npos : at - from);
            const std::string joined = lines.empty() ? part : lines.back() + std::string(kJoin) + part;
            // Greedy wrap: a part joins the last line while the measured result fits, otherwise it
            // opens a new one. A part too wide by itself still gets its own line, so no text is
            // dropped.
            if (!lines.empty() && frame.measure_text(joined, kStatusSize, 1.2f).width <= room) lines.back() = joined;
            else lines.push_back(part);
            if (at == std::string::npos) break;
            from = at + kJoin.size();
        }
        for (const std::string& l : lines) widest = std::max(widest, frame.measure_text(l, kStatusSize, 1.2f).width);
    }
    // Both branches above push at least one line, so the unsigned subtraction cannot wrap. Three
    // lines give 2 × 13.2 = 26.4 px of extra height.
    const float extra = float(lines.size() - 1) * kStatusLine;
    const float status_width =
        std::min(std::max(std::min(float(char_count(status)) * 6 + 22, 460.0f), widest + 16), std::max(w - 24, 0.0f));
    // The box grows upwards: its bottom, status_top + 22 + extra, is h - 10 for any number of
    // lines.
    const float status_top = h - 32 - extra;
    const ScaleBar bar = scale_bar(in.camera.center_y, in.camera.zoom);
    const float j = w - bar.length - 22;
    // On a narrow map the scale bar (and the credit line above it) goes above the status line.
    const float t = 12 + status_width + 8 > j - 8 ? status_top - 28 : h - 32;
    frame.fill_rounded_rectangle({j - 8, t}, {bar.length + 16, 22}, 6.0f, panel(0.85f));
    ui::Path tick;
    tick.move_to({j, t + 13}).line_to({j, t + 17}).line_to({j + bar.length, t + 17}).line_to({j + bar.length, t + 13});
    frame.stroke(tick, kWhite, round_stroke(1.6f));
    text_at(frame, bar.label, {j + 4, t + 2}, 10);

    if (!in.attribution.empty()) {
        const float aw = std::min(float(char_count(in.attribution)) * 5.2f + 12, w - 24);
        // Shares its right edge, w - 14, with the scale bar's box and follows t, so it moves up
        // together with the bar.
        frame.fill_rounded_rectangle({w - aw - 14, t - 22}, {aw, 16}, 4.0f, panel(0.7f));
        text_at(frame, in.attribution, {w - aw - 8, t - 20}, 9);
    }

    frame.fill_rounded_rectangle({12, status_top}, {status_width, 22 + extra}, 6.0f, panel(0.86f));
    for (std::size_t i = 0; i < lines.size(); ++i)
        text_at(frame, lines[i], {20, status_top + 5 + float(i) * kStatusLine}, kStatusSize);
}

ui::Element map_overlay(NetworkLayerInputs in) {
    return ui::canvas_of(OverlayProgram(std::move(in))).width(ui::Fill).height(ui::Fill);
}

}  // namespace melvora::views::map
