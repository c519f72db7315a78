/*
 * Decides when a stored graph drawing can be reused and empties it when it cannot. The fingerprint
 * condenses the graph data into one number, prepare() compares the drawing key and sizes, and
 * renew() restarts the separate drawing of the selection. The per-trip lists are indexed by trip
 * position, so they are resized together.
 */
#include "views/graph/graph_draw_cache.hpp"

#include <cstring>

namespace melvora::views {

namespace {

// The mixing depends on the order of the calls. Equal inputs give equal results, but different
// ones can collide.
struct Hash {
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    void add(std::uint64_t v) {
        h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h *= 0xFF51AFD7ED558CCDull;
    }
    // The length goes in first, so "ab" then "c" differs from "a" then "bc".
    void add(const std::string& s) {
        add(s.size());
        for (unsigned char c : s) add(c);
    }
    // Presence is mixed in too, so an absent value differs from a present 0.
    template <typename T>
    void add(const std::optional<T>& v) {
        add(v.has_value());
        if (v) add(*v);
    }
    void add(const Uuid& u) {
        std::uint64_t a = 0, b = 0;
        std::memcpy(&a, u.bytes.data(), 8);
        std::memcpy(&b, u.bytes.data() + 8, 8);
        add(a);
        add(b);
    }
    void add(std::int32_t v) { add(static_cast<std::uint64_t>(static_cast<std::uint32_t>(v))); }
    template <typename T>
    void add(const std::vector<T>& v) {
        add(v.size());
        for (const T& x : v) add(x);
    }
};

}  // namespace

// A graph field that affects the drawing must be added here, or changing it alone leaves the
// fingerprint unchanged.
std::uint64_t graph_drawing_fingerprint(const TimeDistanceGraphDto& g) {
    Hash h;
    h.add(g.line.color);
    h.add(g.stops.size());
    h.add(g.routes.size());
    for (const GraphRouteDto& r : g.routes) {
        h.add(r.direction);
        h.add(r.axisIndexes);
    }
    h.add(g.trips.size());
    for (const GraphTripDto& t : g.trips) {
        h.add(t.id);
        h.add(t.routeIndex);
        h.add(t.arrivals);
        h.add(t.departures);
        h.add(t.vehicleBlockCode);
        h.add(t.nextInBlock);
        h.add(t.reliefStop);
    }
    return h.h;
}

// Returns true when everything was dropped and must be drawn again, also when the vertices have
// outgrown their first count by more than kKeptVertices.
bool GraphDrawCache::prepare(const GraphDrawKey& k, float view_start, std::size_t trip_count) {
    const bool grown = first_vertices && vertices() > *first_vertices + kKeptVertices;
    if (key && *key == k && trips.size() == trip_count && !grown) return false;
    key = k;
    anchor_start = view_start;
    first_vertices.reset();
    batch.clear();
    trips.assign(trip_count, std::nullopt);
    links.assign(trip_count, std::nullopt);
    reliefs.assign(trip_count, std::nullopt);
    trip_covers.assign(trip_count, std::nullopt);
    relief_covers.assign(trip_count, std::nullopt);
    spans.clear();
    next_trip.clear();
    shapes.shapes.clear();
    selection.drop();
    return true;
}

void GraphSelectionDrawing::renew(const std::optional<Uuid>& selected_trip, const std::vector<Uuid>& multi_selection,
                                  std::size_t trip_count) {
    made = true;
    selected = selected_trip;
    multi = multi_selection;
    highlighted.assign(trip_count, 0);
    any_linked = false;
    batch.clear();
    trips.assign(trip_count, std::nullopt);
    links.assign(trip_count, std::nullopt);
    reliefs.assign(trip_count, std::nullopt);
    trip_covers.assign(trip_count, std::nullopt);
    relief_covers.assign(trip_count, std::nullopt);
    label_covers.assign(trip_count, std::nullopt);
    label_of.assign(trip_count, kNoLabel);
    labels.clear();
    shapes.shapes.clear();
}

}  // namespace melvora::views
