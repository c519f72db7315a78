/*
 * Turns a network map record into a scene of projected stops and segments, and tells whether a
 * line runs through the camera's view. Stops are placed first, because links without usable
 * geometry and route hops without a link borrow their positions. Routes are then folded into one
 * record per ordered stop pair, links are drawn with what that record holds, and pairs that no
 * link covers are added last. The view test relies on the bounds stored with each segment.
 */
#include "map/scene.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace melvora::map {

namespace {

using Pair = std::pair<Uuid, Uuid>;

// The multiplication makes the hash depend on order, matching the keys: A to B and B to A are
// separate pairs.
struct PairHash {
    std::size_t operator()(const Pair& p) const noexcept {
        const std::hash<Uuid> h;
        return h(p.first) * 1000003u ^ h(p.second);
    }
};

// What the routes say about one ordered stop pair, gathered before the links are read.
struct StopPairLines {
    std::vector<Uuid> line_ids;
    std::vector<Uuid> route_ids;
    std::optional<std::string> color;
    bool rail = false;
};

// A linear search that keeps ids in first-seen order, so a route passing the same pair twice is
// listed once.
void push_unique(std::vector<Uuid>& v, const Uuid& id) {
    if (std::find(v.begin(), v.end(), id) == v.end()) v.push_back(id);
}

// Starts from an inverted infinite box so that the first point sets both ends; without points the
// box stays inverted and meets no view.
void set_bounds(MapSegment& s) {
    s.min_x = s.min_y = std::numeric_limits<double>::infinity();
    s.max_x = s.max_y = -std::numeric_limits<double>::infinity();
    for (const MapPoint& p : s.points) {
        // fmin/fmax leave NaN out
        s.min_x = std::fmin(s.min_x, p.x);
        s.max_x = std::fmax(s.max_x, p.x);
        s.min_y = std::fmin(s.min_y, p.y);
        s.max_y = std::fmax(s.max_y, p.y);
    }
}

// A stop id absent from the map shows as "?" instead of making the segment fail.
std::string label_of(const std::unordered_map<Uuid, std::string>& names, const Uuid& a, const Uuid& b) {
    const auto na = names.find(a);
    const auto nb = names.find(b);
    return (na != names.end() ? na->second : std::string("?")) + " → " + (nb != names.end() ? nb->second : "?");
}

}  // namespace

bool is_rail_mode(std::string_view mode) {
    static constexpr std::array<std::string_view, 7> rail{"Tram",         "Metro",        "Monorail",     "Funicular",
                                                          "SuburbanRail", "RegionalRail", "HighSpeedRail"};
    return std::find(rail.begin(), rail.end(), mode) != rail.end();
}

MapScene build_map_scene(const NetworkMapDto& map) {
    // Shared by all calls and atomic, so concurrent builds still get different numbers. The
    // increment comes first, which makes the first scene 1 and leaves 0 to the empty one.
    static std::atomic<std::uint64_t> built{0};
    MapScene scene;
    scene.generation = ++built;
    std::unordered_map<Uuid, std::string> names;
    names.reserve(map.stops.size());
    scene.points.reserve(map.stops.size());
    scene.point_index.reserve(map.stops.size());
    for (const MapStopDto& s : map.stops) {
        // Stored before the position checks, so a stop that cannot be placed still gives its name
        // to segment labels.
        names[s.id] = s.name;
        if (!s.lon || !s.lat || !std::isfinite(*s.lon) || !std::isfinite(*s.lat)) continue;
        // Both coordinates exactly zero count as no position; a stop with only one of them at zero
        // is kept.
        if (*s.lon == 0.0 && *s.lat == 0.0) continue;
        const MapPoint m = lonlat_to_map(*s.lon, *s.lat);
        MapScenePoint p;
        p.stop_id = s.id;
        p.x = m.x;
        p.y = m.y;
        p.code = s.code;
        p.name = s.name;
        p.kind = s.kind;
        p.is_relief_point = s.isReliefPoint;
        p.has_charger = s.chargerKw && *s.chargerKw > 0;
        p.wheelchair_accessible = s.wheelchairAccessible;
        p.is_regulation_point = s.isRegulationPoint;
        // Read before the push, the size is the index this point is about to take.
        scene.point_index[s.id] = scene.points.size();
        scene.points.push_back(std::move(p));
    }

    std::unordered_map<Pair, StopPairLines, PairHash> pairs;
    std::vector<Pair> pair_order;  // a stable order for the route-only segments
    for (const MapLineDto& line : map.lines) {
        const bool rail = is_rail_mode(line.mode);
        for (const MapRouteDto& route : line.routes) {
            // Stops A, B, C give the pairs (A, B) and (B, C). Starting at 1 lets a route with no
            // stop or a single one pass without a pair.
            for (std::size_t i = 1; i < route.stopIds.size(); ++i) {
                const Pair key{route.stopIds[i - 1], route.stopIds[i]};
                auto [it, fresh] = pairs.try_emplace(key);
                StopPairLines& e = it->second;
                if (fresh) {
                    e.color = line.color;
                    e.rail = rail;
                    pair_order.push_back(key);
                }
                push_unique(e.line_ids, line.id);
                push_unique(e.route_ids, route.id);
                // The first line that has a colour sets it for the pair; later lines only fill a
                // gap.
                if (!e.color && line.color) e.color = line.color;
                if (rail) e.rail = true;
            }
        }
    }

    const auto point_of = [&](const Uuid& id) -> std::optional<MapPoint> {
        const auto it = scene.point_index.find(id);
        if (it == scene.point_index.end()) return std::nullopt;
        return MapPoint{scene.points[it->second].x, scene.points[it->second].y};
    };

    std::unordered_set<Pair, PairHash> covered;
    covered.reserve(map.links.size());
    std::unordered_map<Pair, std::vector<MapPoint>, PairHash> reversed;
    scene.segments.reserve(map.links.size() + 16);
    for (const MapLinkDto& link : map.links) {
        MapSegment seg;
        // The geometry is a flat list of longitude, latitude, so four numbers are the least that
        // make a line. An odd number left at the end is ignored.
        if (link.geometry.size() >= 4) {
            for (std::size_t i = 0; i + 1 < link.geometry.size(); i += 2) {
                const double lon = link.geometry[i];
                const double lat = link.geometry[i + 1];
                if (!std::isfinite(lon) || !std::isfinite(lat)) continue;
                seg.points.push_back(lonlat_to_map(lon, lat));
            }
        }
        // Too little geometry, or too few finite points in it, falls back to a straight line
        // between the stops. If either stop has no position the link is dropped, and its pair is
        // not marked as covered.
        if (seg.points.size() < 2) {
            const auto a = point_of(link.from);
            const auto b = point_of(link.to);
            if (!a || !b) continue;
            seg.points = {*a, *b};
        }
        covered.insert({link.from, link.to});
        // Kept for the opposite direction, which may have a route but no link of its own. A later
        // link between the same stops replaces the earlier shape.
        reversed[{link.to, link.from}] = std::vector<MapPoint>(seg.points.rbegin(), seg.points.rend());
        if (link.vias) {
            for (std::size_t i = 0; i + 1 < link.vias->size(); i += 2)
                seg.vias.push_back(lonlat_to_map((*link.vias)[i], (*link.vias)[i + 1]));
        }
        set_bounds(seg);
        const bool link_rail = is_rail_mode(link.mode);
        // A link that no route uses is still drawn, with no lines and no colour; only its own mode
        // then decides whether it is rail.
        if (const auto it = pairs.find({link.from, link.to}); it != pairs.end()) {
            seg.line_ids = it->second.line_ids;
            seg.route_ids = it->second.route_ids;
            seg.color = it->second.color;
            seg.rail = it->second.rail || link_rail;
        } else {
            seg.rail = link_rail;
        }
        seg.label = label_of(names, link.from, link.to);
        seg.travel_time = link.travelTime;
        seg.length = link.length;
        seg.link_id = link.id;
        seg.provisional = link.source == 0;
        seg.from_stop_id = link.from;
        seg.to_stop_id = link.to;
        scene.segments.push_back(std::move(seg));
    }

    // Following pair_order instead of the hash map gives the same segment order for the same
    // input.
    for (const Pair& key : pair_order) {
        if (covered.contains(key)) continue;
        const StopPairLines& e = pairs.at(key);
        MapSegment seg;
        // With a link A to B only, a route going B to A is drawn along the same shape backwards;
        // without either link it becomes a straight line.
        if (const auto it = reversed.find(key); it != reversed.end()) {
            seg.points = it->second;
        } else {
            const auto a = point_of(key.first);
            const auto b = point_of(key.second);
            if (!a || !b) continue;
            seg.points = {*a, *b};
        }
        set_bounds(seg);
        seg.label = label_of(names, key.first, key.second);
        seg.color = e.color;
        seg.line_ids = e.line_ids;
        seg.route_ids = e.route_ids;
        seg.rail = e.rail;
        seg.provisional = true;
        seg.from_stop_id = key.first;
        seg.to_stop_id = key.second;
        scene.segments.push_back(std::move(seg));
    }
    return scene;
}

bool map_item_in_view(const MapScene& scene, const MapCamera& camera, const Uuid& line) {
    const double W = world_size(camera.zoom);
    // Half the canvas in map units: a canvas 500 pixels wide is raised to 600, giving 300 / W on
    // each side of the centre.
    const double hx = std::max(double(camera.canvas_size.width), 600.0) / 2.0 / W;
    const double hy = std::max(double(camera.canvas_size.height), 400.0) / 2.0 / W;
    for (const MapSegment& s : scene.segments) {
        if (std::find(s.line_ids.begin(), s.line_ids.end(), line) == s.line_ids.end()) continue;
        // Compares boxes, not the drawn line, so a diagonal segment can count as in view when only
        // a corner of its box is. Touching edges count too.
        if (s.max_x >= camera.center_x - hx && s.min_x <= camera.center_x + hx && s.max_y >= camera.center_y - hy &&
            s.min_y <= camera.center_y + hy)
            return true;
    }
    return false;
}

}  // namespace melvora::map
