#pragma once
/// The drawable scene of a network map: positioned stops and the segments to draw, built once
/// per map received.

#include "app/state/screen_state.hpp"
#include "records/network.hpp"

#include <string_view>

namespace melvora::views::map {

/// Tram, metro and the other rail modes (exact, case-sensitive).
[[nodiscard]] bool is_rail_mode(std::string_view mode);

[[nodiscard]] app::MapScene build_map_scene(const NetworkMapDto& map);

/// Whether a segment of `line` meets the view of `camera` (canvas raised to 600 × 400).
[[nodiscard]] bool map_item_in_view(const app::MapScene& scene, const app::MapCamera& camera, const Uuid& line);

}  // namespace melvora::views::map
