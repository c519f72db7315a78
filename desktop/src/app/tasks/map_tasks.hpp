#pragma once
/// Base-map tiles: the requests for the tiles around the view, and the download of one tile
/// through its disk cache, decoded to RGBA (darkened for the night map).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/tasks/session_tasks.hpp"
#include "ui/core/image_handle.hpp"

namespace melvora::app {

struct App;

/// The tile's cache folder (down to the column) and file; none for the base maps that are never
/// cached ("google", "none").
struct TileCachePath {
    std::filesystem::path dir;
    std::filesystem::path file;
};
[[nodiscard]] std::optional<TileCachePath> tile_cache_path(const std::filesystem::path& root, const TileKey& key);

/// The public service's address of the tile; empty for "google" and "none". `host` (scheme and
/// host) stands in for the service's own host when given (tests).
[[nodiscard]] std::string public_tile_url(const TileKey& key, std::string_view host = {});
/// The address a tile is fetched from: the server's configured template ("{z}", "{x}", "{y}";
/// an absolute URL, or a path on the operator's server) for the standard maps when it gives one,
/// else the public service.
[[nodiscard]] std::string tile_request_url(const TileKey& key, const std::optional<std::string>& configured,
                                           std::string_view public_host = {});

/// "Melvora/2.0 (...; exploitation transport)": the only header sent to a tile host.
[[nodiscard]] std::string tile_user_agent();

/// The night map filter, in place, over every whole RGBA pixel.
void apply_dark_filter(std::span<std::uint8_t> rgba);
/// Decodes PNG or JPEG bytes to RGBA; the decoder's text on failure.
[[nodiscard]] Result<ui::Pixels, std::string> decode_tile(std::span<const std::uint8_t> bytes, bool dark);

/// One tile: disk cache, else the network (written back to the cache), then decoded. Blocking.
[[nodiscard]] api::ApiResult<ui::Pixels> fetch_tile(const TileKey& key, const api::ApiClient& client, bool dark,
                                                    const std::filesystem::path& root,
                                                    const std::optional<std::string>& configured_url,
                                                    std::string_view public_host = {});
/// A cached tile file's bytes: none when missing, unreadable or 64 bytes or shorter.
[[nodiscard]] std::optional<std::string> read_tile_file(const std::filesystem::path& file);

[[nodiscard]] Task task_download_tile(TileKey key, Client c, std::filesystem::path root,
                                      std::optional<std::string> configured_url);

/// The address search: the text as typed, the view centre as the hint; `GeocodeLoaded`.
[[nodiscard]] Task task_geocode(Client c, std::string query, double lat, double lon);
/// The network's health report for a day; `NetworkHealthLoaded`.
[[nodiscard]] Task task_network_health(Client c, Uuid network_id, Date day);
/// A draft of the network under `name`; `NetworkChanged` with "Brouillon « {} » créé".
[[nodiscard]] Task task_create_draft(Client c, Uuid network_id, std::string name);
/// Deletes the network; `NetworkChanged` with "Réseau supprimé".
[[nodiscard]] Task task_delete_network(Client c, Uuid network_id);

/// The tile root of the application: the screen's folder, else "tiles" in the data folder.
[[nodiscard]] std::filesystem::path tile_root(const App& app);

/// Prunes the tile cache and starts the downloads of the missing tiles of the view.
[[nodiscard]] Task request_visible_tiles(App& app);

}  // namespace melvora::app
