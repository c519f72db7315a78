#pragma once
/// The map viewport's coordinate systems: longitude and latitude, normalised Web-Mercator map
/// coordinates (0..1, y southwards) and canvas pixels, and the camera's changes.

#include "app/state/screen_state.hpp"

#include <cstdint>
#include <utility>

namespace melvora::views::map {

inline constexpr double kMinZoom = 3.0;
inline constexpr double kMaxZoom = 18.5;

/// 256 × 2^zoom pixels: the width of the world at `zoom`.
[[nodiscard]] double world_size(double zoom);
[[nodiscard]] app::MapPoint lonlat_to_map(double lon, double lat);
/// Longitude wrapped into −180..180 whatever the turns in x.
[[nodiscard]] app::LonLat map_to_lonlat(double x, double y);
[[nodiscard]] ui::Point map_to_screen(const app::MapCamera& c, float w, float h, double x, double y);
/// y clamped to 0..1; x not wrapped.
[[nodiscard]] app::MapPoint screen_to_map(const app::MapCamera& c, float px, float py, float w, float h);
/// The geographic point under a canvas pixel.
[[nodiscard]] app::LonLat screen_to_lonlat(const app::MapCamera& c, float px, float py, float w, float h);

/// Pan by a pointer move of (dx, dy) pixels.
void pan_camera(app::MapCamera& c, double dx, double dy, ui::Size canvas);
/// The camera zoomed to `new_zoom` keeping the map point under `pointer` (canvas pixels) in place.
[[nodiscard]] app::MapCamera zoom_at(const app::MapCamera& c, double new_zoom, ui::Point pointer, ui::Size canvas);

/// Rounded to the nearest integer, halves away from zero.
[[nodiscard]] std::int64_t round_half_away(double v);

}  // namespace melvora::views::map
