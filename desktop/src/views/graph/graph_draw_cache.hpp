#pragma once
/// What the graph keeps between frames: its trips' drawing, tessellated once per scale in pixels
/// of the view it was made in, and drawn again moved sideways on every pan.

#include "api/endpoints/offer.hpp"
#include "theme/palette.hpp"
#include "ui/core/mesh_capture.hpp"

#include <cstdint>
#include <optional>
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
    /// Empties what `key` no longer matches, the view then starting at `view_start`; returns
    /// whether the drawing was dropped.
    bool prepare(const GraphDrawKey& key, float view_start, std::size_t trip_count);

    std::optional<GraphDrawKey> key;
    float anchor_start = 0;  ///< the start of the view the kept drawing was made in
    ui::MeshBatch batch;
    /// Per trip: its line, its link to the next trip of its block, its relief mark, once drawn.
    std::vector<std::optional<ui::MeshBatch::Range>> trips, links, reliefs;

    // Scratch of one frame.
    std::vector<ui::MeshBatch::Range> ranges;
};

}  // namespace melvora::views
