#pragma once
/// What the graph keeps between frames: its trips' drawing, tessellated once per scale in pixels
/// of the view it was made in, and drawn again moved sideways on every pan; the selected trips'
/// drawing beside it, once per selection.

#include "api/endpoints/offer.hpp"
#include "theme/palette.hpp"
#include "ui/core/mesh_capture.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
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

/// Pieces already drawn, by a hash of their look: a piece that would fall within half a pixel of
/// one drawn already is left out, so that a drawing stays bounded by the plot's pixels.
struct DrawnShapes {
    /// The trip that drew `key` before `trip`, else none, `trip` then keeping it.
    std::optional<Uuid> drawn_by(std::uint64_t key, const Uuid& trip) {
        const auto [it, first] = shapes.try_emplace(key, trip);
        return first ? std::nullopt : std::optional<Uuid>(it->second);
    }
    std::unordered_map<std::uint64_t, Uuid> shapes;
};

/// A selected trip's label as kept: its text and its place in the kept drawing's view.
struct KeptLabel {
    std::string text;
    ui::Point at;
};

/// The drawing of the selected trips (the selected one and the multi-selection), highlighted and
/// labelled: kept beside the others' in the same view, and renewed with the selection or with
/// the others' drawing. The trip being dragged is drawn afresh.
struct GraphSelectionDrawing {
    /// Whether it was drawn for this selection.
    [[nodiscard]] bool drawn_for(const std::optional<Uuid>& selected_trip, const std::vector<Uuid>& multi_selection) const {
        return made && selected == selected_trip && multi == multi_selection;
    }
    /// Empties it for `selected_trip` and `multi_selection` over `trip_count` trips; `highlighted`
    /// is then to be filled.
    void renew(const std::optional<Uuid>& selected_trip, const std::vector<Uuid>& multi_selection, std::size_t trip_count);
    /// Forgets it: the next frame renews it.
    void drop() { made = false; }

    bool made = false;
    std::optional<Uuid> selected;
    std::vector<Uuid> multi;
    /// Per trip, whether it is drawn highlighted; whether one of those has a next trip in its block.
    std::vector<std::uint8_t> highlighted;
    bool any_linked = false;
    ui::MeshBatch batch;
    std::vector<std::optional<ui::MeshBatch::Range>> trips, links, reliefs;
    std::vector<std::optional<Uuid>> trip_covers, relief_covers, label_covers;
    /// Per trip, its label in `labels` once drawn; `kNoLabel` until then or while another one at
    /// its place covers it (`label_covers`).
    static constexpr std::uint32_t kNoLabel = 0xFFFFFFFFu;
    std::vector<std::uint32_t> label_of;
    std::vector<KeptLabel> labels;
    DrawnShapes shapes;
};

/// The graph's kept drawing. The trip being dragged is drawn afresh every frame and has no
/// pieces here.
struct GraphDrawCache {
    /// Empties what `key` no longer matches, or a drawing grown by pans past `kKeptVertices` more
    /// than it had after its first frame, the view then starting at `view_start`; returns whether
    /// the drawing was dropped. The selection's drawing goes with it.
    bool prepare(const GraphDrawKey& key, float view_start, std::size_t trip_count);
    static constexpr std::size_t kKeptVertices = 3'000'000;

    std::optional<GraphDrawKey> key;
    float anchor_start = 0;  ///< the start of the view the kept drawing was made in
    /// The vertices of both drawings after the first frame drawn from them, when known.
    std::optional<std::size_t> first_vertices;
    ui::MeshBatch batch;
    /// Per trip: its line, its link to the next trip of its block, its relief mark, once drawn
    /// (an empty range when another one drawn covers it).
    std::vector<std::optional<ui::MeshBatch::Range>> trips, links, reliefs;
    /// Per trip, the trip whose line or relief mark covers its own, left out (none: drawn itself).
    std::vector<std::optional<Uuid>> trip_covers, relief_covers;
    /// Per trip, the first and last of its times drawn (seconds), worked out once per drawing.
    std::vector<std::array<float, 2>> spans;
    /// Per trip, the place of the next trip of its block (`kNoTrip`: none), worked out once per
    /// drawing when a link is drawn.
    static constexpr std::uint32_t kNoTrip = 0xFFFFFFFFu;
    std::vector<std::uint32_t> next_trip;
    DrawnShapes shapes;
    GraphSelectionDrawing selection;

    /// The vertices held by both drawings.
    [[nodiscard]] std::size_t vertices() const { return batch.positions.size() + selection.batch.positions.size(); }

    // Scratch of one frame.
    std::vector<ui::MeshBatch::Range> ranges;
};

}  // namespace melvora::views
