#pragma once
/// The map viewport's coordinate systems: longitude and latitude, normalised Web-Mercator map
/// coordinates (0..1, y southwards) and canvas pixels, and the camera's changes.

#include "ui/core/geometry.hpp"

#include <cstdint>
#include <utility>

namespace melvora::map {

/// A point in normalised Web-Mercator coordinates (0 to 1, y southwards).
struct MapPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const MapPoint&, const MapPoint&) = default;
};

/// A geographic point in decimal degrees.
struct LonLat {
    double lon = 0;
    double lat = 0;
    friend bool operator==(const LonLat&, const LonLat&) = default;
};

/// The map viewport: centre in normalised Web-Mercator coordinates (0 to 1), fractional zoom,
/// and the last canvas size reported with a camera change.
struct MapCamera {
    double center_x = 0.5065;
    double center_y = 0.352;
    double zoom = 6.0;
    ui::Size canvas_size{960.0f, 640.0f};
    friend bool operator==(const MapCamera&, const MapCamera&) = default;
};

inline constexpr double kMinZoom = 3.0;
inline constexpr double kMaxZoom = 18.5;

/// 256 × 2^zoom pixels: the width of the world at `zoom`.
[[nodiscard]] double world_size(double zoom);
[[nodiscard]] MapPoint lonlat_to_map(double lon, double lat);
[[nodiscard]] LonLat map_to_lonlat(double x, double y);
[[nodiscard]] ui::Point map_to_screen(const MapCamera& c, float w, float h, double x, double y);
/// y clamped to 0..1; x not wrapped.
[[nodiscard]] MapPoint screen_to_map(const MapCamera& c, float px, float py, float w, float h);
/// The geographic point under a canvas pixel.
[[nodiscard]] LonLat screen_to_lonlat(const MapCamera& c, float px, float py, float w, float h);

/// Pan by a pointer move of (dx, dy) pixels.
void pan_camera(MapCamera& c, double dx, double dy, ui::Size canvas);
/// The camera zoomed to `new_zoom` keeping the map point under `pointer` (canvas pixels) in place.
[[nodiscard]] MapCamera zoom_at(const MapCamera& c, double new_zoom, ui::Point pointer, ui::Size canvas);

/// Rounded to the nearest integer, halves away from zero.
[[nodiscard]] std::int64_t round_half_away(double v);

}  // namespace melvora::map
