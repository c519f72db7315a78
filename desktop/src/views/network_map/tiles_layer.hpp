#pragma once
/// Base-map tiles: which tiles the view needs, pruning of the in-memory cache, and the bottom map
/// canvas that paints them, coarser cached tiles standing in for missing ones.

#include "app/state/screen_state.hpp"
#include "theme/palette.hpp"
#include "ui/ui.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace melvora::views::map {

/// "osm-dark", "osm", ... "none".
[[nodiscard]] std::string_view basemap_id(app::Basemap b);
/// "Plan sombre (Nuit)", ...
[[nodiscard]] std::string_view basemap_label(app::Basemap b);

inline constexpr std::size_t kMaxTileRequests = 32;
inline constexpr std::size_t kTileCacheLimit = 280;

/// The integer zoom of the tiles drawn at `zoom` (rounded, clamped to 2..18).
[[nodiscard]] std::uint32_t tile_zoom(double zoom);
/// Pixels one tile covers at `zoom`.
[[nodiscard]] double tile_span(double zoom);

/// Over the cache limit: drops the tiles of other base maps and of zooms other than the view's
/// rounded zoom and the one below. Returns how many were dropped.
std::size_t prune_tiles(app::TileCache& cache, app::Basemap basemap, double zoom);

/// The tiles around the view (canvas raised to 400 × 300, one tile of margin), column by column,
/// that are neither cached nor pending, at most 32; none for the base map `None`.
[[nodiscard]] std::vector<app::TileKey> tiles_to_request(const app::MapCamera& camera, app::Basemap basemap,
                                                         const app::TileCache& cache);

/// Paints the background, then the cached tiles of the view with their fallbacks.
void draw_tiles(ui::canvas::Frame& frame, const app::MapCamera& camera, app::Basemap basemap,
                const app::TileCache& cache, const theme::UiPalette& palette);

/// The bottom canvas of the map.
[[nodiscard]] ui::Element map_tile_layer(const app::MapCamera& camera, app::Basemap basemap,
                                         const app::TileCache& cache, const theme::UiPalette& palette);

}  // namespace melvora::views::map
