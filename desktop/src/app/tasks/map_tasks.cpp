#include "app/tasks/map_tasks.hpp"

#include "api/calls.hpp"
#include "api/endpoints/downloads.hpp"
#include "api/endpoints/network.hpp"
#include "api/check_response.hpp"
#include "app/message/map.hpp"
#include "app/state/app.hpp"
#include "app/state/map_state.hpp"
#include "app/tasks/task_log.hpp"
#include "settings/app_dirs.hpp"
#include "views/network_map/tiles_layer.hpp"

#include <stb_image.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

namespace melvora::app {

namespace fs = std::filesystem;

namespace {

/// "a/b/c" of three numbers.
std::string zxy(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    return std::to_string(a) + "/" + std::to_string(b) + "/" + std::to_string(c);
}

/// The WMTS request of a layer: matrix z, then row y, then column x.
std::string wmts(std::string_view layer, std::string_view format, const TileKey& key) {
    return "/wmts?SERVICE=WMTS&REQUEST=GetTile&VERSION=1.0.0&LAYER=" + std::string(layer) + "&STYLE=normal&FORMAT=" +
           std::string(format) + "&TILEMATRIXSET=PM&TILEMATRIX=" + std::to_string(key.z) +
           "&TILEROW=" + std::to_string(key.y) + "&TILECOL=" + std::to_string(key.x);
}

void replace_all(std::string& s, std::string_view what, std::string_view with) {
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
        s.replace(at, what.size(), with);
}

const api::HttpClient& tile_http() {
    static const api::HttpClient http = [] {
        api::TransportOptions options;
        options.total_timeout = std::chrono::milliseconds(12'000);
        return api::HttpClient({api::Header{"User-Agent", tile_user_agent()}}, std::move(options));
    }();
    return http;
}

}  // namespace

std::optional<std::string> read_tile_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    const std::streamoff size = in.tellg();
    if (size <= 64) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.seekg(0);
    if (!in.read(bytes.data(), size)) return std::nullopt;
    return bytes;
}

namespace {

/// Written beside the file and renamed over it, so a torn write never leaves a short tile.
void write_cached(const TileCachePath& path, const std::string& bytes) {
    static std::atomic<std::uint64_t> counter{0};
    std::error_code ec;
    fs::create_directories(path.dir, ec);
    if (ec) return;
    fs::path tmp = path.file;
    tmp += "." + std::to_string(counter.fetch_add(1)) + ".part";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            out.close();
            fs::remove(tmp, ec);
            return;
        }
    }
    fs::rename(tmp, path.file, ec);
    if (ec) fs::remove(tmp, ec);
}

bool is_absolute_url(std::string_view url) { return url.find("://") != std::string_view::npos; }

std::span<const std::uint8_t> as_bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

api::ApiResult<ui::Pixels> decoded(const std::string& bytes, bool dark) {
    auto px = decode_tile(as_bytes(bytes), dark);
    if (!px) return failure(api::ApiError::bad_json(px.error()));
    return std::move(*px);
}

}  // namespace

std::optional<TileCachePath> tile_cache_path(const fs::path& root, const TileKey& key) {
    std::string_view folder;
    switch (key.basemap) {
        case Basemap::Google:
        case Basemap::None: return std::nullopt;
        case Basemap::OsmDark:
        case Basemap::Osm: folder = "osm"; break;
        default: folder = views::map::basemap_id(key.basemap); break;
    }
    TileCachePath p;
    p.dir = root / std::string(folder) / std::to_string(key.z) / std::to_string(key.x);
    p.file = p.dir / (std::to_string(key.y) + ".tile");
    return p;
}

std::string public_tile_url(const TileKey& key, std::string_view host) {
    const auto at = [&](std::string_view standard) { return std::string(host.empty() ? standard : host); };
    switch (key.basemap) {
        case Basemap::OsmDark:
        case Basemap::Osm: return at("https://tile.openstreetmap.org") + "/" + zxy(key.z, key.x, key.y) + ".png";
        case Basemap::IgnPlan:
            return at("https://data.geopf.fr") + wmts("GEOGRAPHICALGRIDSYSTEMS.PLANIGNV2", "image/png", key);
        case Basemap::IgnOrtho:
            return at("https://data.geopf.fr") + wmts("ORTHOIMAGERY.ORTHOPHOTOS", "image/jpeg", key);
        case Basemap::Esri:
            return at("https://server.arcgisonline.com") +
                   "/ArcGIS/rest/services/World_Imagery/MapServer/tile/" + zxy(key.z, key.y, key.x);
        case Basemap::Google:
        case Basemap::None: return {};
    }
    return {};
}

std::string tile_request_url(const TileKey& key, const std::optional<std::string>& configured,
                             std::string_view public_host) {
    const bool standard = key.basemap == Basemap::Osm || key.basemap == Basemap::OsmDark;
    if (!standard || !configured || configured->empty()) return public_tile_url(key, public_host);
    std::string url = *configured;
    replace_all(url, "{z}", std::to_string(key.z));
    replace_all(url, "{x}", std::to_string(key.x));
    replace_all(url, "{y}", std::to_string(key.y));
    return url;
}

std::string tile_user_agent() { return "Melvora/2.0 (https://www.melvora.fr; exploitation transport)"; }

void apply_dark_filter(std::span<std::uint8_t> rgba) {
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const float r = rgba[i], g = rgba[i + 1], b = rgba[i + 2];
        const float j = 0.299f * r + 0.587f * g + 0.114f * b;
        const float k = (r - j > 18.0f && b - j < -12.0f) ? 0.16f : 0.42f;
        const float m = (255.0f - j) * 0.71f + 13.0f;
        rgba[i] = static_cast<std::uint8_t>(std::clamp((r - j) * k + m - 3.0f, 9.0f, 225.0f));
        rgba[i + 1] = static_cast<std::uint8_t>(std::clamp((g - j) * k + m + 0.5f, 12.0f, 230.0f));
        rgba[i + 2] = static_cast<std::uint8_t>(std::clamp((b - j) * k + m + 8.0f, 18.0f, 240.0f));
    }
}

Result<ui::Pixels, std::string> decode_tile(std::span<const std::uint8_t> bytes, bool dark) {
    int w = 0, h = 0, n = 0;
    if (bytes.size() > std::size_t(std::numeric_limits<int>::max())) return failure(std::string("image too large"));
    stbi_uc* data = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n, 4);
    if (!data) {
        const char* why = stbi_failure_reason();
        return failure(std::string(why ? why : "image illisible"));
    }
    ui::Pixels px;
    px.width = w;
    px.height = h;
    px.rgba.assign(data, data + std::size_t(w) * std::size_t(h) * 4);
    stbi_image_free(data);
    if (dark) apply_dark_filter(px.rgba);
    return px;
}

api::ApiResult<ui::Pixels> fetch_tile(const TileKey& key, const api::ApiClient& client, bool dark, const fs::path& root,
                                      const std::optional<std::string>& configured_url, std::string_view public_host) {
    if (key.basemap == Basemap::None) return failure(api::ApiError::of(api::ApiError::Server, "Fond désactivé"));
    if (key.basemap == Basemap::Google) {
        auto body = api::api_download(client, "api/map/tiles/" + zxy(key.z, key.x, key.y));
        if (!body) return failure(std::move(body).error());
        return decoded(*body, dark);
    }
    const bool configured = (key.basemap == Basemap::Osm || key.basemap == Basemap::OsmDark) && configured_url &&
                            !configured_url->empty();
    if (configured && !is_absolute_url(*configured_url)) {
        // A path on the operator's own server: sent like every API request.
        auto body = api::api_download(client, tile_request_url(key, configured_url));
        if (!body) return failure(std::move(body).error());
        return decoded(*body, dark);
    }
    // Tiles of a configured source are not mixed into the public services' disk cache.
    const std::optional<TileCachePath> path = configured ? std::nullopt : tile_cache_path(root, key);
    if (path) {
        if (const auto cached = read_tile_file(path->file)) {
            auto px = decode_tile(as_bytes(*cached), dark);
            if (px) return std::move(*px);
            // A cached file that does not decode is dropped and fetched again, once.
            std::error_code ec;
            fs::remove(path->file, ec);
        }
    }
    api::Request req;
    req.method = "GET";
    req.url = tile_request_url(key, configured_url, public_host);
    auto reply = tile_http().send(req);
    if (!reply) return failure(std::move(reply).error());
    if (reply->status < 200 || reply->status > 299) {
        const std::string_view phrase = api::reason_phrase(reply->status);
        return failure(api::ApiError::of(
            api::ApiError::Server,
            "Tile HTTP " + std::to_string(reply->status) + " " +
                std::string(phrase.empty() ? std::string_view("<unknown status code>") : phrase)));
    }
    if (reply->body_error) return failure(api::ApiError::unreachable(*reply->body_error));
    if (path) write_cached(*path, reply->body);
    return decoded(reply->body, dark);
}

Task task_download_tile(TileKey key, Client c, fs::path root, std::optional<std::string> configured_url) {
    TaskLog::record("task_download_tile");
    std::string url = tile_request_url(key, configured_url);
    if (key.basemap == Basemap::Google || url.find("://") == std::string::npos) url = c->base_url();
    const std::string host = JobQueue::tile_from_url(url).host;
    return Task::perform_tile(host, [key, c = std::move(c), root = std::move(root),
                                     configured_url = std::move(configured_url)]() -> Message {
        return TileLoaded{key, fetch_tile(key, *c, key.basemap == Basemap::OsmDark, root, configured_url)};
    });
}

Task task_geocode(Client c, std::string query, double lat, double lon) {
    return job("task_geocode", [c = std::move(c), query = std::move(query), lat, lon]() -> Message {
        return GeocodeLoaded{api::api_geocode(*c, query, lat, lon)};
    });
}

Task task_network_health(Client c, Uuid network_id, Date day) {
    return job("task_network_health", [c = std::move(c), network_id, day]() -> Message {
        return NetworkHealthLoaded{api::api_network_health(*c, network_id, day)};
    });
}

Task task_create_draft(Client c, Uuid network_id, std::string name) {
    return job("task_create_draft", [c = std::move(c), network_id, name = std::move(name)]() -> Message {
        auto draft = api::api_create_draft(*c, network_id, name);
        if (!draft) return NetworkChanged{failure(std::move(draft).error())};
        return NetworkChanged{"Brouillon « " + draft->name + " » créé"};
    });
}

Task task_delete_network(Client c, Uuid network_id) {
    return job("task_delete_network", [c = std::move(c), network_id]() -> Message {
        auto done = api::send_no_content(*c, "DELETE", "api/networks/" + network_id.to_string());
        if (!done) return NetworkChanged{failure(std::move(done).error())};
        return NetworkChanged{std::string("Réseau supprimé")};
    });
}

fs::path tile_root(const App& app) {
    if (!app.map_screen->tile_folder.empty()) return app.map_screen->tile_folder;
    return app_data_dir() / "tiles";
}

Task request_visible_tiles(App& app) {
    if (app.basemap == Basemap::None || !app.api) return Task::none();
    views::map::prune_tiles(app.tile_cache, app.basemap, app.map_camera.zoom);
    const std::vector<TileKey> keys = views::map::tiles_to_request(app.map_camera, app.basemap, app.tile_cache);
    if (keys.empty()) return Task::none();
    const fs::path root = tile_root(app);
    const std::optional<std::string> configured = app.map_config ? app.map_config->tileUrl : std::nullopt;
    std::vector<Task> tasks;
    tasks.reserve(keys.size());
    for (const TileKey& k : keys) {
        app.tile_cache.pending.insert(k);
        tasks.push_back(task_download_tile(k, app.api, root, configured));
    }
    return Task::batch(std::move(tasks));
}

}  // namespace melvora::app
