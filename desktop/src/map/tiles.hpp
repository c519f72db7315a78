#pragma once
/// Base-map tiles: their keys, which tiles the view needs and pruning of the in-memory cache.

#include "map/camera.hpp"
#include "ui/core/image_handle.hpp"

#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace melvora::map {

/// Base layers of the network map.
enum class Basemap : std::uint8_t { OsmDark, Osm, IgnPlan, IgnOrtho, Esri, Google, None };

/// A tile of the base map.
struct TileKey {
    Basemap basemap = Basemap::OsmDark;
    std::uint32_t z = 0, x = 0, y = 0;
    friend bool operator==(const TileKey&, const TileKey&) = default;
};

struct TileKeyHash {
    [[nodiscard]] std::size_t operator()(const TileKey& k) const noexcept {
        std::size_t h = std::hash<std::uint32_t>{}(static_cast<std::uint32_t>(k.basemap));
        for (std::uint32_t v : {k.z, k.x, k.y}) h = h * 1000003u ^ std::hash<std::uint32_t>{}(v);
        return h;
    }
};

/// Base-map tiles received, and the keys requested and not yet arrived.
struct TileCache {
    std::unordered_map<TileKey, ui::ImageHandle, TileKeyHash> tiles;
    std::unordered_set<TileKey, TileKeyHash> pending;
};

/// "osm-dark", "osm", ... "none".
[[nodiscard]] std::string_view basemap_id(Basemap b);
/// "Plan sombre (Nuit)", ...
[[nodiscard]] std::string_view basemap_label(Basemap b);

inline constexpr std::size_t kMaxTileRequests = 32;
inline constexpr std::size_t kTileCacheLimit = 280;

/// The integer zoom of the tiles drawn at `zoom` (rounded, clamped to 2..18).
[[nodiscard]] std::uint32_t tile_zoom(double zoom);
/// Pixels one tile covers at `zoom`.
[[nodiscard]] double tile_span(double zoom);
/// The tile at or left of map pixel `v` / span (NaN: 0; saturated at the int64 range).
[[nodiscard]] std::int64_t floor_i64(double v);
/// Column `c` wrapped into the `n` columns of the world.
[[nodiscard]] std::uint32_t wrap_tile_column(std::int64_t c, std::int64_t n);

/// Over the cache limit: drops the tiles of other base maps and of zooms other than the view's
/// rounded zoom and the one below. Returns how many were dropped.
std::size_t prune_tiles(TileCache& cache, Basemap basemap, double zoom);

/// The tiles around the view (canvas raised to 400 × 300, one tile of margin), column by column,
/// that are neither cached nor pending, at most 32; none for the base map `None`.
[[nodiscard]] std::vector<TileKey> tiles_to_request(const MapCamera& camera, Basemap basemap,
                                                         const TileCache& cache);

}  // namespace melvora::map
