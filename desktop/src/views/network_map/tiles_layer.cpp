/*
 * Paints the base map from tiles already in the cache; it requests none itself. map_tile_layer
 * wraps the inputs in a canvas program whose draw call forwards to draw_tiles. That function works
 * out which tiles the view covers, paints coarser ancestors where a tile is missing, then paints
 * the exact tiles over them.
 */
#include "views/network_map/tiles_layer.hpp"

#include "app/state/screen_state.hpp"

#include <algorithm>
#include <set>
#include <tuple>

namespace melvora::views::map {

namespace {

using melvora::map::floor_i64;
using melvora::map::tile_span;
using melvora::map::tile_zoom;
using melvora::map::world_size;
using melvora::map::wrap_tile_column;

// Camera, basemap and palette are held by value, but the cache is a reference: it must outlive the
// element, and its content is read at drawing time.
class TileLayer final : public ui::canvas::Program<> {
public:
    TileLayer(const app::MapCamera& c, app::Basemap b, const app::TileCache& t, theme::UiPalette p)
        : camera_(c), basemap_(b), cache_(t), palette_(std::move(p)) {}
    void draw(const std::monostate&, ui::canvas::Frame& frame, const ui::Theme&, ui::Rect, ui::Cursor) const override {
        draw_tiles(frame, camera_, basemap_, cache_, palette_);
    }

private:
    app::MapCamera camera_;
    app::Basemap basemap_;
    const app::TileCache& cache_;
    theme::UiPalette palette_;
};

}  // namespace

void draw_tiles(ui::canvas::Frame& frame, const app::MapCamera& camera, app::Basemap basemap,
                const app::TileCache& cache, const theme::UiPalette& palette) {
    const float w = frame.width();
    const float h = frame.height();
    if (w < 1 || h < 1) return;
    // Painted before the early return below, so the canvas has a background even without a base
    // map or tiles.
    frame.fill_rectangle({0, 0}, {w, h}, palette.background);
    if (basemap == app::Basemap::None || cache.tiles.empty()) return;
    const std::uint32_t tz = tile_zoom(camera.zoom);
    const std::int64_t n = std::int64_t{1} << tz;
    const double s = tile_span(camera.zoom);
    const double W = world_size(camera.zoom);
    // Offset from world pixels to screen pixels. With center_x 0.5, a world 1024 wide and a frame
    // 800 wide, ox is -512 + 400 = -112.
    const double ox = -camera.center_x * W + w / 2.0;
    const double oy = -camera.center_y * W + h / 2.0;
    // Columns are not clamped, so the world can repeat sideways. In the same example with tiles of
    // 256, the left edge is at 112 and the right at 912, giving columns 0 to 3.
    const std::int64_t c0 = floor_i64((camera.center_x * W - w / 2.0) / s);
    const std::int64_t c1 = floor_i64((camera.center_x * W + w / 2.0) / s);
    // Rows are clamped because the world does not repeat vertically; this also keeps the later
    // casts to unsigned valid.
    const std::int64_t r0 = std::clamp<std::int64_t>(floor_i64((camera.center_y * W - h / 2.0) / s), 0, n - 1);
    const std::int64_t r1 = std::clamp<std::int64_t>(floor_i64((camera.center_y * W + h / 2.0) / s), 0, n - 1);
    if (c1 - c0 > 4096) return;  // a degenerate camera; nothing sensible to paint
    const auto find = [&](std::uint32_t z, std::uint32_t x, std::uint32_t y) -> const ui::ImageHandle* {
        const auto it = cache.tiles.find(app::TileKey{basemap, z, x, y});
        return it == cache.tiles.end() ? nullptr : &it->second;
    };
    std::set<std::tuple<std::uint32_t, std::int64_t, std::int64_t>> drawn;
    for (std::int64_t c = c0; c <= c1; ++c) {
        for (std::int64_t r = r0; r <= r1; ++r) {
            const std::uint32_t cx = wrap_tile_column(c, n);
            if (find(tz, cx, std::uint32_t(r))) continue;
            // Tries the nearest ancestor first, at most five levels up. The bound by tz keeps tz -
            // k from wrapping below zero.
            for (std::uint32_t k = 1; k <= std::min<std::uint32_t>(5, tz); ++k) {
                const ui::ImageHandle* img = find(tz - k, cx >> k, std::uint32_t(r) >> k);
                if (!img) continue;
                const std::int64_t scale = std::int64_t{1} << k;
                // Division rounding down, also for negative columns: with scale 4, column -3 gives
                // -((3 + 3) / 4) = -1, where plain division would give 0.
                const std::int64_t ac = c >= 0 ? c / scale : -((-c + scale - 1) / scale);
                const std::int64_t ar = r >> k;
                // One ancestor covers several missing tiles but is painted once. The key uses the
                // unwrapped column, so each repeated copy of the world gets its own.
                if (drawn.insert({tz - k, ac, ar}).second) {
                    const double side = double(scale) * s;
                    frame.draw_image(*img, ui::Rect{float(double(ac) * side + ox), float(double(ar) * side + oy),
                                                    float(side + 0.6), float(side + 0.6)});
                }
                break;
            }
        }
    }
    // A separate second pass, because an ancestor spans neighbouring cells and would cover exact
    // tiles painted before it. The extra 0.6 makes tiles overlap slightly, hiding seams.
    for (std::int64_t c = c0; c <= c1; ++c) {
        for (std::int64_t r = r0; r <= r1; ++r) {
            const ui::ImageHandle* img = find(tz, wrap_tile_column(c, n), std::uint32_t(r));
            if (!img) continue;
            frame.draw_image(*img, ui::Rect{float(double(c) * s + ox), float(double(r) * s + oy), float(s + 0.6),
                                            float(s + 0.6)});
        }
    }
}

ui::Element map_tile_layer(const app::MapCamera& camera, app::Basemap basemap, const app::TileCache& cache,
                           const theme::UiPalette& palette) {
    return ui::canvas_of(TileLayer(camera, basemap, cache, palette)).width(ui::Fill).height(ui::Fill);
}

}  // namespace melvora::views::map
