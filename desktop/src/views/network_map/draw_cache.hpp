#pragma once
/// What the network layer keeps between frames: a grid over the scene that finds the segments and
/// stops in view, and their drawing tessellated once per zoom level, in pixels from a fixed point
/// of the map, drawn again moved to the camera on every pan.

#include "app/state/screen_state.hpp"
#include "theme/palette.hpp"
#include "ui/core/mesh_capture.hpp"
#include "ui/ui.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace melvora::views::map {

/// The segments and stops of a scene bucketed on a grid of the map plane.
class SceneGrid {
public:
    void build(const app::MapScene& scene);
    /// Indices, ascending, of the segments whose box may meet the box (x0, y0)–(x1, y1).
    void segments_in(double x0, double y0, double x1, double y1, std::vector<std::uint32_t>& out);
    /// Indices, ascending, of the stops that may lie in the box.
    void points_in(double x0, double y0, double x1, double y1, std::vector<std::uint32_t>& out);

private:
    struct Buckets {
        std::vector<std::uint32_t> start;  // cell c holds items[start[c] .. start[c + 1])
        std::vector<std::uint32_t> items;
        std::vector<std::uint32_t> seen;   // the query that last gave each item
        std::uint32_t count = 0;
    };
    void query(Buckets& b, double x0, double y0, double x1, double y1, std::vector<std::uint32_t>& out);
    [[nodiscard]] int column(double x) const;
    [[nodiscard]] int row(double y) const;

    double x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0, cell_ = 1;
    int columns_ = 1, rows_ = 1;
    std::uint32_t query_ = 0;
    Buckets segments_, points_;
};

/// Everything a kept drawing depends on besides the camera's centre.
struct MapDrawKey {
    const app::MapScene* scene = nullptr;
    const NetworkMapDto* map = nullptr;
    double zoom = 0;
    float fringe = 1;
    theme::UiPalette palette;
    bool dark_map = false;
    bool arrows = true;  ///< the direction arrows drawn (shown, and the zoom deep enough)
    std::optional<Uuid> selected_link;
    std::optional<Uuid> selected_route;
    std::optional<Uuid> selected_line;
    std::optional<Uuid> dragged_stop;  ///< drawn away from its place, covering nothing there
    friend bool operator==(const MapDrawKey&, const MapDrawKey&) = default;
};

/// One zoom level's kept drawing: its pieces in pixels from the scene's anchor.
struct MapDrawLevel {
    std::optional<MapDrawKey> key;
    ui::MeshBatch batch;
    /// Per segment and per stop: its pieces in `batch`, once drawn.
    std::vector<std::optional<ui::MeshBatch::Range>> segments;
    std::vector<std::optional<ui::MeshBatch::Range>> stops;
    /// Per stop, the disc its symbol covers (below 0 until known).
    std::vector<float> stop_covers;
    /// Label boxes by character count, drawn at the origin.
    std::vector<std::optional<ui::MeshBatch::Range>> label_boxes;
    /// The discs of the stop symbols, tessellated around the origin once and stamped at every stop.
    [[nodiscard]] const ui::Mesh& disc(float radius, float fringe);

    struct Disc {
        float radius = 0, fringe = 0;
        ui::Mesh mesh;
    };
    std::vector<Disc> discs;
    /// The segments and stops tessellated into it.
    std::size_t items = 0;

    /// Empties it for `key`, for a scene of so many segments and stops.
    void reset(const MapDrawKey& key, std::size_t segment_count, std::size_t point_count);
};

/// The network layer's kept drawing. A scene is known by its address and its generation (a scene
/// built anew may be given the freed arrays of an older one).
///
/// Two zoom levels are kept. On a new zoom of the same look (a wheel's notch), the level of the
/// last one stays as a stand-in: the frame tessellates the segments in view up to
/// `new_level_vertices`, draws the rest from the stand-in stretched to the zoom, and asks for the
/// next frame, which goes on, until the new level has every segment in view. Going back to the
/// other level's zoom takes it up again as it was. Of the two kept levels, the new one replaces
/// the less finished, unless that one is the nearer zoom by more than a level.
struct MapDrawCache {
    /// Empties what `key` no longer matches; returns whether the zoom-level drawing was renewed.
    /// While the zoom moves (another zoom than the last frame's) and stays within
    /// `kStretchedZoom` of the kept drawing's, with nothing else changed, the kept drawing stays
    /// and `factor` stretches it to the frame; the first frame at a zoom the last one had too draws
    /// that zoom's own.
    bool prepare(const MapDrawKey& key);
    static constexpr double kStretchedZoom = 0.2;
    /// The segments' vertices a frame tessellates while a stand-in level can draw the others
    /// (about 2 ms of tessellation).
    std::size_t new_level_vertices = 60000;
    /// This frame's scale of the kept drawing (1 at its own zoom).
    float factor = 1;
    /// The zoom of the last frame.
    double last_zoom = -1;

    // Of the scene.
    const app::MapScene* scene = nullptr;
    std::uint64_t scene_generation = 0;
    SceneGrid grid;
    /// Per segment, the indices of the points of its two stops (`kNoPoint` for a stop without one).
    std::vector<std::array<std::uint32_t, 2>> segment_ends;
    static constexpr std::uint32_t kNoPoint = 0xFFFFFFFF;
    double anchor_x = 0, anchor_y = 0;  ///< the map point at the kept drawing's origin

    // Of the zoom levels: this frame's and the stand-in (its key empty when there is none).
    std::array<MapDrawLevel, 2> levels;
    std::uint8_t current = 0;
    [[nodiscard]] MapDrawLevel& level() { return levels[current]; }
    [[nodiscard]] const MapDrawLevel& level() const { return levels[current]; }
    [[nodiscard]] MapDrawLevel& stand_in() { return levels[current ^ 1]; }
    /// The segments' vertices this frame may still tessellate while a stand-in draws the others.
    std::size_t budget = 0;
    /// Whether this frame drew segments from the stand-in.
    bool stood_in = false;

    // Scratch of one frame.
    std::vector<std::uint32_t> visible;
    std::vector<ui::MeshBatch::Range> ranges;
    std::vector<ui::MeshBatch::Range> stand_in_ranges;
};

}  // namespace melvora::views::map
