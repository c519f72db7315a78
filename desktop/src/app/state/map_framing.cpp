/*
 * Turns map geometry into a camera centre and zoom, and a stop record into the values of its form.
 * Both framing functions gather coordinates into a `MapBox` and hand it to `fit_map_box`, which
 * does the zoom arithmetic and returns nothing for an empty box. Framing a line falls back from
 * its segments to its routes' stops, while framing the network prefers stops and may drop
 * outliers. Nothing here keeps state between calls.
 */
#include "app/state/map_framing.hpp"

#include <algorithm>
#include <cmath>

namespace melvora::app {

namespace {

// Floor for a box side, so a single point does not divide by zero: one stop in a 600 × 400 canvas
// at factor 0.76 gives log2(304 / 0.04608), about 12.69.
constexpr double kMinExtent = 0.00018;
constexpr double kMapFramingMinWidth = 600;
constexpr double kMinHeight = 400;
constexpr double kTrimmedFloor = 0.0005;

std::string int_text(const std::optional<std::int32_t>& v) { return v ? std::to_string(*v) : std::string(); }

}  // namespace

// A NaN coordinate leaves its side unchanged, because the comparison inside `std::min` and
// `std::max` fails and the old value is returned.
void MapBox::extend(MapPoint p) {
    min_x = std::min(min_x, p.x);
    min_y = std::min(min_y, p.y);
    max_x = std::max(max_x, p.x);
    max_y = std::max(max_y, p.y);
}

void MapBox::extend(const MapBox& b) {
    // An empty box holds infinities; adding its corners would make this box non-finite, and so
    // empty too.
    if (b.empty()) return;
    extend(MapPoint{b.min_x, b.min_y});
    extend(MapPoint{b.max_x, b.max_y});
}

bool MapBox::empty() const {
    return !(std::isfinite(min_x) && std::isfinite(min_y) && std::isfinite(max_x) && std::isfinite(max_y)) ||
           min_x > max_x || min_y > max_y;
}

std::optional<CameraFit> fit_map_box(const MapBox& box, double width, double height, double factor, double min_zoom,
                                     double max_zoom) {
    if (box.empty()) return std::nullopt;
    const double dx = box.max_x - box.min_x;
    const double dy = box.max_y - box.min_y;
    // The zoom at which the box fills `factor` of the canvas, from extent × 256 × 2^z = width ×
    // factor. A box 0.01 wide in 1000 pixels at 0.76 gives log2(760 / 2.56), about 8.21.
    const double zx = std::log2(std::max(width, kMapFramingMinWidth) * factor / (std::max(dx, kMinExtent) * 256));
    const double zy = std::log2(std::max(height, kMinHeight) * factor / (std::max(dy, kMinExtent) * 256));
    // The smaller zoom fits both axes; raised to `min_zoom`, it can leave the box larger than the
    // canvas.
    const double zoom = std::clamp(std::min(zx, zy), min_zoom, max_zoom);
    return CameraFit{{(box.min_x + box.max_x) / 2, (box.min_y + box.max_y) / 2}, zoom};
}

std::optional<CameraFit> frame_map_on_line(std::span<const FramedSegment> segments, const Uuid& line,
                                           std::span<const std::vector<Uuid>> route_stop_ids,
                                           const std::function<std::optional<MapPoint>(const Uuid&)>& stop_position,
                                           double width, double height) {
    MapBox box;
    // Tracks a match, not a filled box: a line whose segments all have empty bounds gets no fit
    // instead of the stop fallback.
    bool carried = false;
    for (const FramedSegment& s : segments) {
        if (std::find(s.line_ids.begin(), s.line_ids.end(), line) == s.line_ids.end()) continue;
        carried = true;
        box.extend(s.bounds);
    }
    if (!carried && stop_position) {
        for (const auto& stops : route_stop_ids) {
            for (const Uuid& id : stops) {
                if (const auto p = stop_position(id)) box.extend(*p);
            }
        }
    }
    return fit_map_box(box, width, height, 0.76, 6, 16.2);
}

std::optional<CameraFit> frame_map_on_network(std::span<const MapPoint> stops, std::span<const FramedSegment> segments,
                                              double width, double height) {
    std::vector<double> xs, ys;
    auto add = [&](MapPoint p) {
        xs.push_back(p.x);
        ys.push_back(p.y);
    };
    if (!stops.empty()) {
        for (MapPoint p : stops) add(p);
    } else {
        for (const FramedSegment& s : segments) {
            for (MapPoint p : s.points) add(p);
        }
    }
    if (xs.empty()) return std::nullopt;
    // Each axis is sorted on its own, so xs[i] and ys[i] no longer belong to one point; only the
    // ranges matter from here.
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    const std::size_t n = xs.size();
    MapBox full;
    full.extend(MapPoint{xs.front(), ys.front()});
    full.extend(MapPoint{xs.back(), ys.back()});
    MapBox box = full;
    if (n >= 12) {
        // A few stops far away (a depot, a wrong coordinate) would shrink the rest to a dot.
        const std::size_t k = n / 50;
        MapBox trimmed;
        trimmed.extend(MapPoint{xs[k], ys[k]});
        trimmed.extend(MapPoint{xs[n - 1 - k], ys[n - 1 - k]});
        const double tx = trimmed.max_x - trimmed.min_x, ty = trimmed.max_y - trimmed.min_y;
        const double fx = full.max_x - full.min_x, fy = full.max_y - full.min_y;
        // One stretched axis is enough to switch both to the trimmed range. With 200 points k is
        // 4, so indexes 4 to 195 remain; a trimmed width of 0.0002 counts as 0.0005, and the full
        // width must exceed 0.004.
        if (fx > 8 * std::max(tx, kTrimmedFloor) || fy > 8 * std::max(ty, kTrimmedFloor)) box = trimmed;
    }
    return fit_map_box(box, width, height, 0.78, 5, 16);
}

StopFormValues stop_form_values(const MapStopDto& s) {
    StopFormValues f;
    f.code = s.code;
    f.name = s.name;
    f.reference_name = s.referenceName.value_or("");
    f.max_layover_minutes = int_text(s.maxLayoverMinutes);
    f.dwell_seconds = int_text(s.dwellSeconds);
    f.platforms = int_text(s.platforms);
    f.platform_length = int_text(s.platformLength);
    // NaN and infinity have no meaningful `llround` result, so they leave the text empty like an
    // absent value; 22.5 becomes "23".
    if (s.chargerKw && std::isfinite(*s.chargerKw)) {
        f.charger_kw = std::to_string(static_cast<long long>(std::llround(*s.chargerKw)));
    }
    f.id = s.id;
    // An absent coordinate becomes 0, which the form cannot tell from a real 0.
    f.lon = s.lon.value_or(0);
    f.lat = s.lat.value_or(0);
    f.kind = s.kind;
    f.direction_tag = s.directionTag;
    f.relief_point = s.isReliefPoint;
    f.pmr = s.wheelchairAccessible;
    f.amenities = s.hasAmenities;
    f.regulation = s.isRegulationPoint;
    return f;
}

std::optional<StopFormValues> open_stop_form(std::span<const MapStopDto> stops, const Uuid& id) {
    const auto it = std::find_if(stops.begin(), stops.end(), [&](const MapStopDto& s) { return s.id == id; });
    if (it == stops.end()) return std::nullopt;
    return stop_form_values(*it);
}

}  // namespace melvora::app
