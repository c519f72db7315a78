#pragma once
/// The bottom canvas of the map: the base-map tiles of the view, coarser cached tiles standing in
/// for missing ones.

#include "map/tiles.hpp"
#include "theme/palette.hpp"
#include "ui/ui.hpp"

namespace melvora::views::map {

/// Paints the background, then the cached tiles of the view with their fallbacks.
void draw_tiles(ui::canvas::Frame& frame, const melvora::map::MapCamera& camera, melvora::map::Basemap basemap,
                const melvora::map::TileCache& cache, const theme::UiPalette& palette);

/// The bottom canvas of the map.
[[nodiscard]] ui::Element map_tile_layer(const melvora::map::MapCamera& camera, melvora::map::Basemap basemap,
                                         const melvora::map::TileCache& cache, const theme::UiPalette& palette);

}  // namespace melvora::views::map
