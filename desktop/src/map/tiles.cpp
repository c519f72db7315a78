#include "map/tiles.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace melvora::map {

namespace {

std::int64_t floor_i64(double v) {
    if (!(v == v)) return 0;
    if (v <= double(std::numeric_limits<std::int64_t>::min())) return std::numeric_limits<std::int64_t>::min();
    if (v >= double(std::numeric_limits<std::int64_t>::max())) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(std::floor(v));
}

std::uint32_t tiles_layer_wrap(std::int64_t c, std::int64_t n) { return static_cast<std::uint32_t>(((c % n) + n) % n); }

class TileLayer final : public ui::canvas::Program<> {
public:
    TileLayer(const MapCamera& c, Basemap b, const TileCache& t, theme::UiPalette p)
        : camera_(c), basemap_(b), cache_(t), palette_(std::move(p)) {}
    void draw(const std::monostate&, ui::canvas::Frame& frame, const ui::Theme&, ui::Rect, ui::Cursor) const override {
        draw_tiles(frame, camera_, basemap_, cache_, palette_);
    }

private:
    MapCamera camera_;
    Basemap basemap_;
    const TileCache& cache_;
    theme::UiPalette palette_;
};

}  // namespace

std::string_view basemap_id(Basemap b) {
    switch (b) {
        case Basemap::OsmDark: return "osm-dark";
        case Basemap::Osm: return "osm";
        case Basemap::IgnPlan: return "ign-plan";
        case Basemap::IgnOrtho: return "ign-ortho";
        case Basemap::Esri: return "esri";
        case Basemap::Google: return "google";
        case Basemap::None: return "none";
    }
    return "osm-dark";
}

std::string_view basemap_label(Basemap b) {
    switch (b) {
        case Basemap::OsmDark: return "Plan sombre (Nuit)";
        case Basemap::Osm: return "Plan clair (OSM)";
        case Basemap::IgnPlan: return "Plan IGN";
        case Basemap::IgnOrtho: return "Photo aérienne IGN";
        case Basemap::Esri: return "Satellite Esri";
        case Basemap::Google: return "Google Maps (serveur)";
        case Basemap::None: return "Sans fond (schéma)";
    }
    return "";
}

std::uint32_t tile_zoom(double zoom) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(round_half_away(zoom), 2, 18));
}

double tile_span(double zoom) { return 256.0 * std::exp2(zoom - double(tile_zoom(zoom))); }

std::size_t prune_tiles(TileCache& cache, Basemap basemap, double zoom) {
    if (cache.tiles.size() <= kTileCacheLimit) return 0;
    const double rounded = std::round(zoom);
    const std::uint32_t r = rounded <= 0 ? 0u
                            : rounded >= double(std::numeric_limits<std::uint32_t>::max())
                                ? std::numeric_limits<std::uint32_t>::max()
                                : static_cast<std::uint32_t>(rounded);
    return std::erase_if(cache.tiles, [&](const auto& e) {
        const TileKey& k = e.first;
        return k.basemap != basemap || (k.z != r && (r == 0 || k.z != r - 1));
    });
}

std::vector<TileKey> tiles_to_request(const MapCamera& camera, Basemap basemap,
                                           const TileCache& cache) {
    std::vector<TileKey> out;
    if (basemap == Basemap::None) return out;
    const std::uint32_t tz = tile_zoom(camera.zoom);
    const std::int64_t n = std::int64_t{1} << tz;
    const double s = tile_span(camera.zoom);
    const double W = world_size(camera.zoom);
    const double hw = std::max(double(camera.canvas_size.width), 400.0) / 2.0 + s;
    const double hh = std::max(double(camera.canvas_size.height), 300.0) / 2.0 + s;
    const std::int64_t c0 = floor_i64((camera.center_x * W - hw) / s);
    const std::int64_t c1 = floor_i64((camera.center_x * W + hw) / s);
    const std::int64_t r0 = std::clamp<std::int64_t>(floor_i64((camera.center_y * W - hh) / s), 0, n - 1);
    const std::int64_t r1 = std::clamp<std::int64_t>(floor_i64((camera.center_y * W + hh) / s), 0, n - 1);
    for (std::int64_t c = c0; c <= c1 && out.size() < kMaxTileRequests; ++c) {
        for (std::int64_t r = r0; r <= r1 && out.size() < kMaxTileRequests; ++r) {
            const TileKey key{basemap, tz, tiles_layer_wrap(c, n), static_cast<std::uint32_t>(r)};
            if (cache.tiles.contains(key) || cache.pending.contains(key)) continue;
            if (std::find(out.begin(), out.end(), key) != out.end()) continue;  // the world seen twice
            out.push_back(key);
        }
    }
    return out;
}

void draw_tiles(ui::canvas::Frame& frame, const MapCamera& camera, Basemap basemap,
                const TileCache& cache, const theme::UiPalette& palette) {
    const float w = frame.width();
    const float h = frame.height();
    if (w < 1 || h < 1) return;
    frame.fill_rectangle({0, 0}, {w, h}, palette.background);
    if (basemap == Basemap::None || cache.tiles.empty()) return;
    const std::uint32_t tz = tile_zoom(camera.zoom);
    const std::int64_t n = std::int64_t{1} << tz;
    const double s = tile_span(camera.zoom);
    const double W = world_size(camera.zoom);
    const double ox = -camera.center_x * W + w / 2.0;
    const double oy = -camera.center_y * W + h / 2.0;
    const std::int64_t c0 = floor_i64((camera.center_x * W - w / 2.0) / s);
    const std::int64_t c1 = floor_i64((camera.center_x * W + w / 2.0) / s);
    const std::int64_t r0 = std::clamp<std::int64_t>(floor_i64((camera.center_y * W - h / 2.0) / s), 0, n - 1);
    const std::int64_t r1 = std::clamp<std::int64_t>(floor_i64((camera.center_y * W + h / 2.0) / s), 0, n - 1);
    if (c1 - c0 > 4096) return;  // a degenerate camera; nothing sensible to paint
    const auto find = [&](std::uint32_t z, std::uint32_t x, std::uint32_t y) -> const ui::ImageHandle* {
        const auto it = cache.tiles.find(TileKey{basemap, z, x, y});
        return it == cache.tiles.end() ? nullptr : &it->second;
    };
    std::set<std::tuple<std::uint32_t, std::int64_t, std::int64_t>> drawn;
    for (std::int64_t c = c0; c <= c1; ++c) {
        for (std::int64_t r = r0; r <= r1; ++r) {
            const std::uint32_t cx = tiles_layer_wrap(c, n);
            if (find(tz, cx, std::uint32_t(r))) continue;
            for (std::uint32_t k = 1; k <= std::min<std::uint32_t>(5, tz); ++k) {
                const ui::ImageHandle* img = find(tz - k, cx >> k, std::uint32_t(r) >> k);
                if (!img) continue;
                const std::int64_t scale = std::int64_t{1} << k;
                const std::int64_t ac = c >= 0 ? c / scale : -((-c + scale - 1) / scale);
                const std::int64_t ar = r >> k;
                if (drawn.insert({tz - k, ac, ar}).second) {
                    const double side = double(scale) * s;
                    frame.draw_image(*img, ui::Rect{float(double(ac) * side + ox), float(double(ar) * side + oy),
                                                    float(side + 0.6), float(side + 0.6)});
                }
                break;
            }
        }
    }
    for (std::int64_t c = c0; c <= c1; ++c) {
        for (std::int64_t r = r0; r <= r1; ++r) {
            const ui::ImageHandle* img = find(tz, tiles_layer_wrap(c, n), std::uint32_t(r));
            if (!img) continue;
            frame.draw_image(*img, ui::Rect{float(double(c) * s + ox), float(double(r) * s + oy), float(s + 0.6),
                                            float(s + 0.6)});
        }
    }
}

ui::Element map_tile_layer(const MapCamera& camera, Basemap basemap, const TileCache& cache,
                           const theme::UiPalette& palette) {
    return ui::canvas_of(TileLayer(camera, basemap, cache, palette)).width(ui::Fill).height(ui::Fill);
}

}  // namespace melvora::map
