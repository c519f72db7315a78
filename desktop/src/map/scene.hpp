#pragma once
/// The drawable scene of a network map: positioned stops and the segments to draw, built once
/// per map received.

#include "map/camera.hpp"
#include "records/network.hpp"
#include "util/uuid.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace melvora::map {

/// A stop of the scene at its projected position.
struct MapScenePoint {
    Uuid stop_id;
    double x = 0;
    double y = 0;
    std::string code;
    std::string name;
    std::int32_t kind = 0;  ///< 2: a depot
    bool is_relief_point = false;
    bool has_charger = false;
    bool wheelchair_accessible = false;
    bool is_regulation_point = false;
};

/// One drawable piece of network: projected points, bounds, and the lines running along it.
struct MapSegment {
    std::vector<MapPoint> points;
    std::vector<Uuid> line_ids;
    double min_x = 0;
    double max_x = 0;
    double min_y = 0;
    double max_y = 0;
    std::optional<double> travel_time;  ///< seconds
    std::vector<MapPoint> vias;
    std::vector<Uuid> route_ids;
    std::string label;  ///< "From → To"
    std::optional<std::string> color;
    Uuid from_stop_id;
    Uuid to_stop_id;
    double length = 0;  ///< metres
    std::optional<Uuid> link_id;
    bool provisional = false;
    bool rail = false;
};

/// The drawable form of the loaded network map.
struct MapScene {
    std::vector<MapScenePoint> points;
    std::vector<MapSegment> segments;
    /// Stop id to its index in `points`.
    std::unordered_map<Uuid, std::size_t> point_index;
    /// A number of its own for each scene built (0: the empty scene): what a kept drawing of a
    /// scene is known by, whatever addresses its arrays were given.
    std::uint64_t generation = 0;

    [[nodiscard]] bool empty() const { return points.empty() && segments.empty() && point_index.empty(); }
};

/// Tram, metro and the other rail modes (exact, case-sensitive).
[[nodiscard]] bool is_rail_mode(std::string_view mode);

[[nodiscard]] MapScene build_map_scene(const NetworkMapDto& map);

/// Whether a segment of `line` meets the view of `camera` (canvas raised to 600 × 400).
[[nodiscard]] bool map_item_in_view(const MapScene& scene, const MapCamera& camera, const Uuid& line);

}  // namespace melvora::map
