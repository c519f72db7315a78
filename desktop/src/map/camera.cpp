/*
 * Converts between degrees, normalised map coordinates and canvas pixels, the camera centre lying
 * mid-canvas. Drawing, pointer lookup, panning and zooming share one scale, the world width at the
 * camera's zoom. Centre changes keep y within the map but leave x unwrapped.
 */
#include "map/camera.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace melvora::map {

double world_size(double zoom) { return 256.0 * std::exp2(zoom); }

MapPoint lonlat_to_map(double lon, double lat) {
    // Mercator y runs to infinity at the poles; this limit keeps it within about 0 to 1.
    const double phi = std::clamp(lat, -85.05112878, 85.05112878) * 0.017453292519943295;
    return {(lon + 180.0) / 360.0, (1.0 - std::log(std::tan(phi) + 1.0 / std::cos(phi)) / std::numbers::pi) / 2.0};
}

LonLat map_to_lonlat(double x, double y) {
    const double pi = std::numbers::pi;
    return {x * 360.0 - 180.0, std::atan(std::sinh(pi - 2.0 * pi * y)) * 57.29577951308232};
}

ui::Point map_to_screen(const MapCamera& c, float w, float h, double x, double y) {
    const double W = world_size(c.zoom);
    // Subtracting in double before narrowing keeps pixel precision at high zoom, where world
    // widths exceed float's exact integers.
    return {static_cast<float>((x - c.center_x) * W + w / 2.0), static_cast<float>((y - c.center_y) * W + h / 2.0)};
}

MapPoint screen_to_map(const MapCamera& c, float px, float py, float w, float h) {
    const double W = world_size(c.zoom);
    const double x = c.center_x + (double(px) - double(w) / 2.0) / W;
    const double y = c.center_y + (double(py) - double(h) / 2.0) / W;
    return {x, std::clamp(y, 0.0, 1.0)};
}

LonLat screen_to_lonlat(const MapCamera& c, float px, float py, float w, float h) {
    const MapPoint m = screen_to_map(c, px, py, w, h);
    return map_to_lonlat(m.x, m.y);
}

void pan_camera(MapCamera& c, double dx, double dy, ui::Size canvas) {
    const double W = world_size(c.zoom);
    // Dragging right moves the centre west: at zoom 0, 64 pixels take 0.25 off x.
    c.center_x -= dx / W;
    c.center_y = std::clamp(c.center_y - dy / W, 0.0, 1.0);
    c.canvas_size = canvas;
}

MapCamera zoom_at(const MapCamera& c, double new_zoom, ui::Point pointer, ui::Size canvas) {
    const double ax = double(pointer.x) - double(canvas.width) / 2.0;
    const double ay = double(pointer.y) - double(canvas.height) / 2.0;
    const double W = world_size(c.zoom);
    const double W2 = world_size(new_zoom);
    const double px = c.center_x + ax / W;
    const double py = std::clamp(c.center_y + ay / W, 0.0, 1.0);
    // From zoom 6 to 7, a pointer 256 pixels right of centre shifts x by 1/64 - 1/128. Near the
    // top or bottom edge the clamp wins over keeping the point in place.
    return {px - ax / W2, std::clamp(py - ay / W2, 0.0, 1.0), new_zoom, canvas};
}

std::int64_t round_half_away(double v) { return static_cast<std::int64_t>(std::round(v)); }

}  // namespace melvora::map
