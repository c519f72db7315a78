// Base-map tiles: their addresses, their disk cache, their download and decoding.
#include "app/tasks/map_tasks.hpp"

#include "api/calls.hpp"
#include "api/endpoints/downloads.hpp"
#include "api/check_response.hpp"
#include "app/message/map.hpp"
#include "app/tasks/task_log.hpp"
#include "map/tiles.hpp"

#include <stb_image.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>

namespace melvora::app {

namespace fs = std::filesystem;

namespace {

/// "a/b/c" of three numbers.
std::string zxy(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    // The order is the caller's: the OpenStreetMap and "google" paths pass z, x, y, the Esri path
    // z, y, x.
    return std::to_string(a) + "/" + std::to_string(b) + "/" + std::to_string(c);
}

/// The WMTS request of a layer: matrix z, then row y, then column x.
std::string wmts(std::string_view layer, std::string_view format, const TileKey& key) {
    return "/wmts?SERVICE=WMTS&REQUEST=GetTile&VERSION=1.0.0&LAYER=" + std::string(layer) + "&STYLE=normal&FORMAT=" +
           std::string(format) + "&TILEMATRIXSET=PM&TILEMATRIX=" + std::to_string(key.z) +
           "&TILEROW=" + std::to_string(key.y) + "&TILECOL=" + std::to_string(key.x);
}

// Replaces every occurrence, resuming after the text just put in, so a replacement holding the
// searched text is not scanned again. `what` must not be empty: an empty search matches at each
// position and the loop would not end.
void map_replace_all(std::string& s, std::string_view what, std::string_view with) {
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
        s.replace(at, what.size(), with);
}

// One client for every tile host outside the operator's server, built on first use; the language
// makes that initialisation safe between threads. A request that takes longer than 12 seconds in
// all is given up.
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
    // Opened at its end so that `tellg` gives the size. A failed `tellg` gives -1, which the size
    // test below turns away with the short files.
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    const std::streamoff size = in.tellg();
    if (size <= 64) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.seekg(0);
    // A file that shrank since its size was taken fails here, instead of returning bytes padded
    // with zeros.
    if (!in.read(bytes.data(), size)) return std::nullopt;
    return bytes;
}

namespace {

/// Written beside the file and renamed over it, so a torn write never leaves a short tile.
void write_cached(const TileCachePath& path, const std::string& bytes) {
    // Gives each write of this process its own temporary name ("5636.tile.0.part", then
    // "5636.tile.1.part"), so two jobs saving the same tile do not write into one file.
    static std::atomic<std::uint64_t> counter{0};
    std::error_code ec;
    fs::create_directories(path.dir, ec);
    // The cache is a help, not a need: each failure here ends quietly, and the caller still holds
    // the bytes it downloaded.
    if (ec) return;
    fs::path tmp = path.file;
    tmp += "." + std::to_string(counter.fetch_add(1)) + ".part";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            // Closed before the removal, since Windows may refuse to delete a file that is still
            // open.
            out.close();
            fs::remove(tmp, ec);
            return;
        }
    }
    fs::rename(tmp, path.file, ec);
    if (ec) fs::remove(tmp, ec);
}

bool is_absolute_url(std::string_view url) { return url.find("://") != std::string_view::npos; }

// A view, not a copy: the string must outlive it and stay unchanged meanwhile.
std::span<const std::uint8_t> as_bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

/// The tiles decoded last, by their bytes: a tile fetched again (a screen reopened, a server that
/// sends one image for every tile) is copied instead of decoded and filtered again.
class DecodedTiles {
public:
    // Compares the whole encoded bytes, so two different tiles are never taken for each other.
    // `dark` is part of the key because the same bytes give two different images. The pixels are
    // copied out while the lock is held.
    std::optional<ui::Pixels> find(const std::string& bytes, bool dark) {
        std::lock_guard lock(mutex_);
        for (const Entry& e : entries_)
            if (e.dark == dark && e.bytes == bytes) return e.pixels;
        return std::nullopt;
    }
    void keep(const std::string& bytes, bool dark, const ui::Pixels& px) {
        std::lock_guard lock(mutex_);
        // Drops the entry stored first, not the one used least recently: `find` does not reorder
        // the list.
        if (entries_.size() >= kKept) entries_.erase(entries_.begin());
        entries_.push_back({bytes, dark, px});
    }

private:
    // Bounds the memory and the length of the scan: a 256 by 256 tile takes 262,144 bytes once
    // decoded, so eight take about 2 MB, plus their encoded bytes.
    static constexpr std::size_t kKept = 8;
    struct Entry {
        std::string bytes;
        bool dark;
        ui::Pixels pixels;
    };
    // Guards `entries_`. It is held for the lookup and the insertion only; `decoded` runs the
    // decoder between the two, so a slow image does not block other jobs.
    std::mutex mutex_;
    std::vector<Entry> entries_;
};

DecodedTiles& decoded_tiles() {
    static DecodedTiles tiles;
    return tiles;
}

api::ApiResult<ui::Pixels> decoded(const std::string& bytes, bool dark) {
    if (auto known = decoded_tiles().find(bytes, dark)) return std::move(*known);
    auto px = decode_tile(as_bytes(bytes), dark);
    // A failure is not remembered: the same bad bytes go through the decoder again next time.
    if (!px) return failure(api::ApiError::bad_json(px.error()));
    decoded_tiles().keep(bytes, dark, *px);
    return std::move(*px);
}

}  // namespace

std::optional<TileCachePath> tile_cache_path(const fs::path& root, const TileKey& key) {
    std::string_view folder;
    switch (key.basemap) {
        case Basemap::Google:
        case Basemap::None: return std::nullopt;
        // Both maps share one folder because the file holds the bytes as downloaded; the dark
        // filter runs after decoding. Tile z=14, x=8300, y=5636 is "osm/14/8300/5636.tile" under
        // the root.
        case Basemap::OsmDark:
        case Basemap::Osm: folder = "osm"; break;
        default: folder = map::basemap_id(key.basemap); break;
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
            // Esri puts the row before the column: z=14, x=8300, y=5636 ends in "14/5636/8300".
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
    // A template applies to the two OpenStreetMap maps alone; the other maps keep their public
    // address even when one is configured.
    if (!standard || !configured || configured->empty()) return public_tile_url(key, public_host);
    std::string url = *configured;
    map_replace_all(url, "{z}", std::to_string(key.z));
    map_replace_all(url, "{x}", std::to_string(key.x));
    map_replace_all(url, "{y}", std::to_string(key.y));
    return url;
}

std::string tile_user_agent() { return "Melvora/2.0 (https://www.melvora.fr; exploitation transport)"; }

void apply_dark_filter(std::span<std::uint8_t> rgba) {
    // The bound leaves one to three trailing bytes untouched. The fourth byte of each pixel, its
    // alpha, is never changed.
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const float r = rgba[i], g = rgba[i + 1], b = rgba[i + 2];
        // Luma with the Rec. 601 weights, which add up to 1: a grey pixel has no colour difference
        // from it.
        const float j = 0.299f * r + 0.587f * g + 0.114f * b;
        // Clearly warm colours keep 16% of their colour difference, the others 42%. For (255, 200,
        // 100) the luma is about 205: red is 50 above it and blue 105 below, so 0.16 applies.
        const float k = (r - j > 18.0f && b - j < -12.0f) ? 0.16f : 0.42f;
        // Turns the brightness over: white (255) falls to 13 and black (0) rises to about 194.
        const float m = (255.0f - j) * 0.71f + 13.0f;
        // The offsets lean towards blue: white ends near (10, 13, 21), black at (191, 194, 202).
        // The clamps also keep each value within a byte, which the cast requires.
        rgba[i] = static_cast<std::uint8_t>(std::clamp((r - j) * k + m - 3.0f, 9.0f, 225.0f));
        rgba[i + 1] = static_cast<std::uint8_t>(std::clamp((g - j) * k + m + 0.5f, 12.0f, 230.0f));
        rgba[i + 2] = static_cast<std::uint8_t>(std::clamp((b - j) * k + m + 8.0f, 18.0f, 240.0f));
    }
}

Result<ui::Pixels, std::string> decode_tile(std::span<const std::uint8_t> bytes, bool dark) {
    int w = 0, h = 0, n = 0;
    // stb takes the length as an `int`; a larger size would be cut by the cast below.
    if (bytes.size() > std::size_t(std::numeric_limits<int>::max())) return failure(std::string("image too large"));
    // The final 4 asks for RGBA whatever the file holds, which the size computed below relies on;
    // `n` receives the file's own channel count and is not used.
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

namespace {

/// Folder of the tiles of one server-given source: a stable digest of its address (FNV-1a), so
/// that another server or template never reads these files.
std::string source_folder(std::string_view source) {
    // The folder must keep the same name from one run to the next, which `std::hash` does not
    // promise.
    std::uint64_t h = 14695981039346656037ull;
    for (const char c : source) {
        // Without the cast, a negative `char` would be sign-extended and flip the upper bits too,
        // giving another digest where `char` is signed.
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    // Exactly enough: 7 characters of "server-", 16 hexadecimal digits and the final zero.
    char buf[24];
    std::snprintf(buf, sizeof buf, "server-%016llx", static_cast<unsigned long long>(h));
    return buf;
}

}  // namespace

api::ApiResult<ui::Pixels> fetch_tile(const TileKey& key, const api::ApiClient& client, bool dark, const fs::path& root,
                                      const std::optional<std::string>& configured_url, std::string_view public_host,
                                      bool server_disk_cache) {
    if (key.basemap == Basemap::None) return failure(api::ApiError::of(api::ApiError::Server, "Fond désactivé"));
    const bool configured = (key.basemap == Basemap::Osm || key.basemap == Basemap::OsmDark) && configured_url &&
                            !configured_url->empty();
    // The operator's server sends its own tiles ("google", or a configured path) like every API request.
    const bool google = key.basemap == Basemap::Google;
    // A template without a scheme is a path on the operator's server, so it goes through the API
    // client; an absolute one goes through `tile_http`.
    const bool from_server = google || (configured && !is_absolute_url(*configured_url));
    const std::string server_path = google ? "api/map/tiles/" + zxy(key.z, key.x, key.y)
                                   : from_server ? tile_request_url(key, configured_url)
                                                 : std::string();
    // Tiles of a source the server gives go to disk only when it allows it, apart from the public services' files.
    std::optional<TileCachePath> path;
    if (!google && !configured) {
        path = tile_cache_path(root, key);
    } else if (server_disk_cache) {
        // The digest is taken from the template before its placeholders are filled, so all the
        // tiles of one source share a folder.
        const std::string source = google ? client.base_url() + "api/map/tiles"
                                   : from_server ? client.base_url() + *configured_url
                                                 : *configured_url;
        TileCachePath p;
        p.dir = root / source_folder(source) / std::to_string(key.z) / std::to_string(key.x);
        p.file = p.dir / (std::to_string(key.y) + ".tile");
        path = std::move(p);
    }
    if (path) {
        if (const auto cached = read_tile_file(path->file)) {
            if (auto px = decoded(*cached, dark)) return std::move(*px);
            // A cached file that does not decode is dropped and fetched again, once.
            std::error_code ec;
            fs::remove(path->file, ec);
        }
    }
    if (from_server) {
        auto body = api::api_download(client, server_path);
        if (!body) return failure(std::move(body).error());
        // The reply is stored as received, before any filter, so both the light and the dark map
        // can use it.
        if (path) write_cached(*path, *body);
        return decoded(*body, dark);
    }
    api::Request req;
    req.method = "GET";
    req.url = tile_request_url(key, configured_url, public_host);
    auto reply = tile_http().send(req);
    if (!reply) return failure(std::move(reply).error());
    // Tested before the cache is written, so an error page is never stored as a tile.
    if (reply->status < 200 || reply->status > 299) {
        const std::string_view phrase = api::reason_phrase(reply->status);
        return failure(api::ApiError::of(
            api::ApiError::Server,
            "Tile HTTP " + std::to_string(reply->status) + " " +
                std::string(phrase.empty() ? std::string_view("<unknown status code>") : phrase)));
    }
    // A good status can come with a body that broke off; this test keeps such a partial tile off
    // the disk.
    if (reply->body_error) return failure(api::ApiError::unreachable(*reply->body_error));
    if (path) write_cached(*path, reply->body);
    return decoded(reply->body, dark);
}

Task task_download_tile(TileKey key, Client c, fs::path root, std::optional<std::string> configured_url,
                        bool server_disk_cache) {
    TaskLog::record("task_download_tile");
    std::string url = tile_request_url(key, configured_url);
    // "google" has no public address and a configured path has no host, so the operator's server
    // gives the host handed to `perform_tile`. `c` is read here, before the lambda takes it.
    if (key.basemap == Basemap::Google || url.find("://") == std::string::npos) url = c->base_url();
    const std::string host = JobQueue::tile_from_url(url).host;
    return Task::perform_tile(host, [key, c = std::move(c), root = std::move(root),
                                     configured_url = std::move(configured_url), server_disk_cache]() -> Message {
        return TileLoaded{key, fetch_tile(key, *c, key.basemap == Basemap::OsmDark, root, configured_url, {},
                                          server_disk_cache)};
    });
}

}  // namespace melvora::app
