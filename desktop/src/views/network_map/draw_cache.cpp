/*
 * Prepares what the network layer reuses between frames. `SceneGrid` sorts the scene's segments
 * and stops into square cells, so that a view box finds its candidates without a scan of the whole
 * scene. `MapDrawCache::prepare` runs before a frame draws: it rebuilds the scene data when the
 * scene has changed, then decides whether a kept zoom level is reused, stretched or emptied for
 * new tessellation. `MapDrawLevel` holds the pieces of one zoom level and the disc meshes they
 * share.
 */
#include "views/network_map/draw_cache.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace melvora::views::map {

namespace {

// The average aimed at when the cell size is chosen, not a limit: a crowded cell holds more.
constexpr std::size_t kItemsPerCell = 8;

}  // namespace

// Clamped because the far edge falls one past the end: with 16 columns, x equal to `x1_` gives 16
// and is put into column 15. Query boxes reaching beyond the grid land in its edge cells in the
// same way.
int SceneGrid::column(double x) const {
    return std::clamp(static_cast<int>(std::floor((x - x0_) / cell_)), 0, columns_ - 1);
}

int SceneGrid::row(double y) const { return std::clamp(static_cast<int>(std::floor((y - y0_) / cell_)), 0, rows_ - 1); }

// Must run again whenever the scene's content changes, since the buckets hold indices into its
// arrays. Boxes with a non-finite coordinate neither widen the bounds nor enter a cell.
void SceneGrid::build(const app::MapScene& scene) {
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
    const auto widen = [&](double ax, double ay, double bx, double by) {
        if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by)) return;
        x0 = std::min(x0, ax), y0 = std::min(y0, ay), x1 = std::max(x1, bx), y1 = std::max(y1, by);
    };
    for (const app::MapSegment& s : scene.segments) widen(s.min_x, s.min_y, s.max_x, s.max_y);
    for (const app::MapScenePoint& p : scene.points) widen(p.x, p.y, p.x, p.y);
    // With no finite box the bounds are still infinite and inverted; the unit square stands in, so
    // the divisions below stay finite.
    if (!(x0 <= x1)) x0 = y0 = 0, x1 = y1 = 1;
    x0_ = x0, y0_ = y0, x1_ = x1, y1_ = y1;
    const std::size_t n = std::max<std::size_t>(1, scene.segments.size() + scene.points.size());
    const double w = std::max(x1 - x0, 1e-12), h = std::max(y1 - y0, 1e-12);
    const double cells = std::max(1.0, static_cast<double>(n) / kItemsPerCell);
    // Square cells sized for the wanted count: 512 items on 0.5 × 0.125 want 64 cells, so the side
    // is sqrt(0.0625 / 64) = 0.03125, giving 16 columns and 4 rows. The second term caps a long
    // thin scene at 1024 cells along its longer side.
    cell_ = std::max(std::sqrt(w * h / cells), std::max(w, h) / 1024);
    columns_ = std::clamp(static_cast<int>(std::ceil(w / cell_)), 1, 1024);
    rows_ = std::clamp(static_cast<int>(std::ceil(h / cell_)), 1, 1024);

    // Two passes per kind: count per cell, then fill.
    const auto fill = [&](Buckets& b, std::size_t items, const auto& box_of) {
        const std::size_t ncells = static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_);
        b.start.assign(ncells + 1, 0);
        b.seen.assign(items, 0);
        b.count = static_cast<std::uint32_t>(items);
        const auto each_cell = [&](std::size_t i, const auto& f) {
            double ax, ay, bx, by;
            if (!box_of(i, ax, ay, bx, by)) return;
            const int c0 = column(ax), c1 = column(bx), r0 = row(ay), r1 = row(by);
            for (int r = r0; r <= r1; ++r)
                for (int c = c0; c <= c1; ++c) f(static_cast<std::size_t>(r) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(c));
        };
        // Counts go one slot ahead, so the running sum turns them into starts: cells of 2, 0 and 3
        // items give 0, 2, 2, 5. An item is counted in every cell its box touches.
        for (std::size_t i = 0; i < items; ++i) each_cell(i, [&](std::size_t c) { ++b.start[c + 1]; });
        for (std::size_t c = 0; c < ncells; ++c) b.start[c + 1] += b.start[c];
        b.items.assign(b.start.back(), 0);
        // A write position per cell, advanced while `start` keeps the boundaries. Both passes must
        // visit the same cells, or items would spill into the next cell.
        std::vector<std::uint32_t> at(b.start.begin(), b.start.end() - 1);
        for (std::size_t i = 0; i < items; ++i)
            each_cell(i, [&](std::size_t c) { b.items[at[c]++] = static_cast<std::uint32_t>(i); });
    };
    fill(segments_, scene.segments.size(), [&](std::size_t i, double& ax, double& ay, double& bx, double& by) {
        const app::MapSegment& s = scene.segments[i];
        ax = s.min_x, ay = s.min_y, bx = s.max_x, by = s.max_y;
        return std::isfinite(ax) && std::isfinite(ay) && std::isfinite(bx) && std::isfinite(by);
    });
    fill(points_, scene.points.size(), [&](std::size_t i, double& ax, double& ay, double& bx, double& by) {
        const app::MapScenePoint& p = scene.points[i];
        ax = bx = p.x, ay = by = p.y;
        return std::isfinite(ax) && std::isfinite(ay);
    });
}

// Tests cells, not the items' own boxes, so the result may include items just outside the box.
// `out` is cleared first, even when nothing is found.
void SceneGrid::query(Buckets& b, double x0, double y0, double x1, double y1, std::vector<std::uint32_t>& out) {
    out.clear();
    // Written as a negated overlap test so that a NaN bound also ends here, before it reaches the
    // conversion to a cell number.
    if (!(x0 <= x1_ && x1 >= x0_ && y0 <= y1_ && y1 >= y0_)) return;
    const int c0 = column(x0), c1 = column(x1), r0 = row(y0), r1 = row(y1);
    if (c0 == 0 && r0 == 0 && c1 == columns_ - 1 && r1 == rows_ - 1) {
        // The whole grid: every item, in order, without sorting.
        out.reserve(b.count);
        for (std::uint32_t i = 0; i < b.count; ++i) out.push_back(i);
        return;
    }
    if (++query_ == 0) {
        std::fill(b.seen.begin(), b.seen.end(), 0);
        query_ = 1;
    }
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            const std::size_t cell = static_cast<std::size_t>(r) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(c);
            for (std::uint32_t k = b.start[cell]; k < b.start[cell + 1]; ++k) {
                const std::uint32_t i = b.items[k];
                // An item lying in several cells is met once per cell; the stamp lets it through
                // only the first time, without clearing `seen` between queries.
                if (b.seen[i] == query_) continue;
                b.seen[i] = query_;
                out.push_back(i);
            }
        }
    }
    // Cells are walked row by row, which mixes the indices; sorting restores the scene's order.
    std::sort(out.begin(), out.end());
}

void SceneGrid::segments_in(double x0, double y0, double x1, double y1, std::vector<std::uint32_t>& out) {
    query(segments_, x0, y0, x1, y1, out);
}

void SceneGrid::points_in(double x0, double y0, double x1, double y1, std::vector<std::uint32_t>& out) {
    query(points_, x0, y0, x1, y1, out);
}

// Tries the cheapest reuse first: same key, small stretch, the other level, and only then an
// emptied level. Returning true means the current level was emptied and needs drawing.
bool MapDrawCache::prepare(const MapDrawKey& k) {
    const bool same_scene = k.scene == scene && (!scene || scene->generation == scene_generation);
    if (!same_scene) {
        scene = k.scene;
        scene_generation = scene ? scene->generation : 0;
        if (scene) grid.build(*scene);
        segment_ends.clear();
        if (scene) {
            segment_ends.reserve(scene->segments.size());
            // Looks a stop up once per scene, so that drawing can go from a segment to its end
            // points by index.
            const auto point_of = [&](const Uuid& stop) {
                const auto it = scene->point_index.find(stop);
                return it == scene->point_index.end() ? kNoPoint : static_cast<std::uint32_t>(it->second);
            };
            for (const app::MapSegment& s : scene->segments)
                segment_ends.push_back({point_of(s.from_stop_id), point_of(s.to_stop_id)});
        }
        // The scene's middle: pixels from it stay small at every zoom.
        anchor_x = anchor_y = 0;
        if (scene && !scene->points.empty()) {
            const app::MapScenePoint& p = scene->points[scene->points.size() / 2];
            anchor_x = p.x, anchor_y = p.y;
        }
        // Both levels hold pieces placed from the old anchor and indexed by the old scene, so
        // neither may be reused or stand in.
        for (MapDrawLevel& l : levels) l.key.reset();
    }
    const double previous = last_zoom;
    last_zoom = k.zoom;
    factor = 1;
    budget = std::numeric_limits<std::size_t>::max();
    stood_in = false;
    // Compares everything but the zoom, by copying the other key and giving it this frame's zoom
    // first.
    const auto same_look = [&k](const std::optional<MapDrawKey>& other) {
        if (!other) return false;
        MapDrawKey at = *other;
        at.zoom = k.zoom;
        return at == k;
    };
    // A stand-in left unfinished goes on under its budget.
    const auto limit_if_stand_in = [&] {
        if (same_look(stand_in().key)) budget = new_level_vertices;
    };
    MapDrawLevel& now = level();
    if (now.key && *now.key == k) {
        limit_if_stand_in();
        return false;
    }
    // Kept at 12 and last drawn at 12, a frame at 12.1 is stretched by 2^0.1, about 1.07. If the
    // next frame is at 12.1 as well, the zoom has settled and this test fails, so that zoom gets
    // its own level.
    if (now.key && k.zoom != previous && std::abs(k.zoom - now.key->zoom) <= kStretchedZoom && same_look(now.key)) {
        factor = static_cast<float>(std::exp2(k.zoom - now.key->zoom));
        limit_if_stand_in();
        return false;
    }
    if (same_look(now.key)) {
        // Another zoom of the same look: the other level comes back when it is that zoom; else the
        // more finished of the two stands in (a far one only when the nearer is no better).
        MapDrawLevel& other = stand_in();
        budget = new_level_vertices;
        if (other.key && *other.key == k) {
            current ^= 1;
            return false;
        }
        const bool keep_other = same_look(other.key) && other.items > now.items &&
                                std::abs(other.key->zoom - k.zoom) <= std::abs(now.key->zoom - k.zoom) + 1;
        if (!keep_other) current ^= 1;
    } else {
        stand_in().key.reset();
    }
    level().reset(k, scene ? scene->segments.size() : 0, scene ? scene->points.size() : 0);
    return true;
}

// The per-item lists are sized to the scene and filled with "not drawn yet", so drawing can index
// them directly and fill them as items come into view.
void MapDrawLevel::reset(const MapDrawKey& k, std::size_t segment_count, std::size_t point_count) {
    key = k;
    batch.clear();
    segments.assign(segment_count, std::nullopt);
    stops.assign(point_count, std::nullopt);
    stop_covers.assign(point_count, -1.0f);
    label_boxes.clear();
    discs.clear();
    items = 0;
}

// A linear search with exact comparison of both sizes, meant for a short list. The returned
// reference may dangle after a later call that adds a disc, because `discs` can then move its
// elements.
const ui::Mesh& MapDrawLevel::disc(float radius, float fringe) {
    for (const Disc& d : discs)
        if (d.radius == radius && d.fringe == fringe) return d.mesh;
    Disc& d = discs.emplace_back();
    d.radius = radius, d.fringe = fringe;
    ui::tessellate_circle(d.mesh, {0, 0}, radius, fringe);
    return d.mesh;
}

}  // namespace melvora::views::map
