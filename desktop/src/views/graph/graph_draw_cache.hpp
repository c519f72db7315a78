#pragma once
/// What the graph keeps between frames: its trips' drawing, tessellated once per scale in pixels
/// of the view it was made in, and drawn again moved sideways on every pan.

#include "api/endpoints/offer.hpp"
#include "theme/palette.hpp"
#include "ui/core/mesh_capture.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace melvora::views {

/// Everything the kept drawing depends on besides the start of the view.
struct GraphDrawKey {
    std::uint64_t data = 0;  ///< `graph_drawing_fingerprint` of the graph
    float span = 0, plot_w = 0, plot_h = 0;
    float fringe = 1;
    theme::UiPalette palette;
    bool colour_by_vehicle = false;
    friend bool operator==(const GraphDrawKey&, const GraphDrawKey&) = default;
};

/// A hash of what the trips' drawing reads from the graph: the line's colour, the stops' count,
/// the routes' axes and directions, and each trip's times, route, block and relief stop.
[[nodiscard]] std::uint64_t graph_drawing_fingerprint(const TimeDistanceGraphDto& g);

/// The graph's kept drawing. Trips drawn highlighted or dragged are drawn afresh every frame and
/// have no pieces here.
struct GraphDrawCache {
    /// Empties what `key` no longer matches, or a drawing grown past `kKeptVertices` by pans, the
    /// view then starting at `view_start`; returns whether the drawing was dropped.
    bool prepare(const GraphDrawKey& key, float view_start, std::size_t trip_count);
    static constexpr std::size_t kKeptVertices = 3'000'000;

    std::optional<GraphDrawKey> key;
    float anchor_start = 0;  ///< the start of the view the kept drawing was made in
    ui::MeshBatch batch;
    /// Per trip: its line, its link to the next trip of its block, its relief mark, once drawn
    /// (an empty range when another one drawn covers it).
    std::vector<std::optional<ui::MeshBatch::Range>> trips, links, reliefs;
    /// Per trip, the trip whose line or relief mark covers its own, left out (none: drawn itself).
    std::vector<std::optional<Uuid>> trip_covers, relief_covers;
    /// Per trip, the first and last of its times drawn (seconds), worked out once per drawing.
    std::vector<std::array<float, 2>> spans;
    /// The trip that drew `key` before `trip`, else none, `trip` then keeping it: pieces that would
    /// fall within half a pixel of one drawn already are left out, so the drawing stays bounded by
    /// the plot's pixels.
    std::optional<Uuid> drawn_by(std::uint64_t key, const Uuid& trip) {
        const auto [it, first] = shapes.try_emplace(key, trip);
        return first ? std::nullopt : std::optional<Uuid>(it->second);
    }
    std::unordered_map<std::uint64_t, Uuid> shapes;

    // Scratch of one frame.
    std::vector<ui::MeshBatch::Range> ranges;
};

}  // namespace melvora::views
