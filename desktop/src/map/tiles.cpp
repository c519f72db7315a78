/*
 * Works out which base-map tiles a view needs and which cached ones can go. Tiles exist at whole
 * zooms only, so a fractional zoom picks the nearest allowed level and stretches or shrinks its
 * tiles to fit. The request list comes from the camera's pixel rectangle divided by that stretched
 * tile size, with columns wrapping round the world and rows stopping at its edges. Nothing here
 * marks a tile as pending: the caller does that with the keys it gets.
 */
#include "map/tiles.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace melvora::map {

// Converting NaN or an out-of-range double to an integer is undefined, so those cases are answered
// first. The upper test uses >= because the int64 maximum rounds up to 2^63 as a double, which no
// longer fits.
std::int64_t floor_i64(double v) {
    if (!(v == v)) return 0;
    if (v <= double(std::numeric_limits<std::int64_t>::min())) return std::numeric_limits<std::int64_t>::min();
    if (v >= double(std::numeric_limits<std::int64_t>::max())) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(std::floor(v));
}

// The remainder keeps the sign of c, hence the second step: with n = 8, column -1 gives -1, then
// 7, then 7. n must be positive.
std::uint32_t wrap_tile_column(std::int64_t c, std::int64_t n) { return static_cast<std::uint32_t>(((c % n) + n) % n); }

std::string_view basemap_id(Basemap b) {
    switch (b) {
        case Basemap::OsmDark: return "osm-dark";
        case Basemap::Osm: return "osm";
        case Basemap::IgnPlan: return "ign-plan";
        case Basemap::IgnOrtho: return "ign-ortho";
        case Basemap::Esri: return "esri";
        case Basemap::Google: return "google";
        case Basemap::None: return "none";
    }
    return "osm-dark";
}

std::string_view basemap_label(Basemap b) {
    switch (b) {
        case Basemap::OsmDark: return "Plan sombre (Nuit)";
        case Basemap::Osm: return "Plan clair (OSM)";
        case Basemap::IgnPlan: return "Plan IGN";
        case Basemap::IgnOrtho: return "Photo aérienne IGN";
        case Basemap::Esri: return "Satellite Esri";
        case Basemap::Google: return "Google Maps (serveur)";
        case Basemap::None: return "Sans fond (schéma)";
    }
    return "";
}

std::uint32_t tile_zoom(double zoom) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(round_half_away(zoom), 2, 18));
}

// At zoom 12.3 the level is 12 and a tile covers 256 × 2^0.3, about 315 pixels; at 12.5 it is
// level 13 at about 181.
double tile_span(double zoom) { return 256.0 * std::exp2(zoom - double(tile_zoom(zoom))); }

std::size_t prune_tiles(TileCache& cache, Basemap basemap, double zoom) {
    if (cache.tiles.size() <= kTileCacheLimit) return 0;
    const double rounded = std::round(zoom);
    const std::uint32_t r = rounded <= 0 ? 0u
                            : rounded >= double(std::numeric_limits<std::uint32_t>::max())
                                ? std::numeric_limits<std::uint32_t>::max()
                                : static_cast<std::uint32_t>(rounded);
    // The r == 0 test keeps r - 1 from wrapping round to a huge unsigned zoom. The cache may stay
    // above the limit when the kept zooms alone exceed it.
    return std::erase_if(cache.tiles, [&](const auto& e) {
        const TileKey& k = e.first;
        return k.basemap != basemap || (k.z != r && (r == 0 || k.z != r - 1));
    });
}

std::vector<TileKey> tiles_to_request(const MapCamera& camera, Basemap basemap,
                                           const TileCache& cache) {
    std::vector<TileKey> out;
    if (basemap == Basemap::None) return out;
    const std::uint32_t tz = tile_zoom(camera.zoom);
    const std::int64_t n = std::int64_t{1} << tz;
    const double s = tile_span(camera.zoom);
    const double W = world_size(camera.zoom);
    const double hw = std::max(double(camera.canvas_size.width), 400.0) / 2.0 + s;
    const double hh = std::max(double(camera.canvas_size.height), 300.0) / 2.0 + s;
    // With s = 256, a canvas 1024 wide and the centre at pixel 2048, hw is 768, so the columns run
    // from 5 to 11. They may be negative or beyond n until wrapped below.
    const std::int64_t c0 = floor_i64((camera.center_x * W - hw) / s);
    const std::int64_t c1 = floor_i64((camera.center_x * W + hw) / s);
    const std::int64_t r0 = std::clamp<std::int64_t>(floor_i64((camera.center_y * W - hh) / s), 0, n - 1);
    const std::int64_t r1 = std::clamp<std::int64_t>(floor_i64((camera.center_y * W + hh) / s), 0, n - 1);
    // Columns go from left to right, so when the request limit is reached the right-hand ones are
    // left out.
    for (std::int64_t c = c0; c <= c1 && out.size() < kMaxTileRequests; ++c) {
        for (std::int64_t r = r0; r <= r1 && out.size() < kMaxTileRequests; ++r) {
            const TileKey key{basemap, tz, wrap_tile_column(c, n), static_cast<std::uint32_t>(r)};
            if (cache.tiles.contains(key) || cache.pending.contains(key)) continue;
            if (std::find(out.begin(), out.end(), key) != out.end()) continue;  // the world seen twice
            out.push_back(key);
        }
    }
    return out;
}

}  // namespace melvora::map
