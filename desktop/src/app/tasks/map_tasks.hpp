#pragma once
/// Base-map tiles: the requests for the tiles around the view, and the download of one tile
/// through its disk cache, decoded to RGBA (darkened for the night map).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "api/endpoints/network.hpp"
#include "api/request.hpp"
#include "app/message/write_outcome.hpp"
#include "app/runtime/write_job.hpp"
#include "app/tasks/session_tasks.hpp"
#include "ui/core/image_handle.hpp"

namespace melvora::app {

/// The tile's cache folder (down to the column) and file for the public services; none for
/// "google" and "none".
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
/// Tiles of a source the server gives (its own, or its configured template) are kept on disk
/// only with `server_disk_cache`, in a folder of that source.
[[nodiscard]] api::ApiResult<ui::Pixels> fetch_tile(const TileKey& key, const api::ApiClient& client, bool dark,
                                                    const std::filesystem::path& root,
                                                    const std::optional<std::string>& configured_url,
                                                    std::string_view public_host = {}, bool server_disk_cache = false);
/// A cached tile file's bytes: none when missing, unreadable or 64 bytes or shorter.
[[nodiscard]] std::optional<std::string> read_tile_file(const std::filesystem::path& file);

[[nodiscard]] Task task_download_tile(TileKey key, Client c, std::filesystem::path root,
                                      std::optional<std::string> configured_url, bool server_disk_cache = false);

/// The address search: the text as typed, the view centre as the hint; `GeocodeLoaded`.
[[nodiscard]] Task task_geocode(Client c, std::string query, double lat, double lon);
/// The network's health report for a day; `NetworkHealthLoaded`.
[[nodiscard]] Task task_network_health(Client c, Uuid network_id, Date day);
/// A draft of the network under `name`; `NetworkChanged` with "Brouillon « {} » créé".
[[nodiscard]] WriteJob task_create_draft(Client c, Uuid network_id, std::string name);
/// Deletes the network; `NetworkChanged` with "Réseau supprimé".
[[nodiscard]] WriteJob task_delete_network(Client c, Uuid network_id);

// Stops.
/// POST "api/networks/{}/stops"; "« {} » créé" with the created stop's name.
[[nodiscard]] WriteJob task_create_stop(Client c, Uuid network_id, StopInput stop);
/// The same call for a stop at an address; "Arrêt « {} » créé".
[[nodiscard]] WriteJob task_create_stop_at_address(Client c, Uuid network_id, StopInput stop);
/// PUT "api/stops/{}"; "Arrêt enregistré" (`MapSaved` of the stop).
[[nodiscard]] WriteJob task_save_stop(Client c, Uuid stop_id, StopInput stop);
/// PUT "api/stops/{}"; "Arrêt déplacé".
[[nodiscard]] WriteJob task_move_stop(Client c, Uuid stop_id, StopInput stop);
/// DELETE "api/stops/{}"; "Arrêt supprimé".
[[nodiscard]] WriteJob task_delete_stop(Client c, Uuid stop_id);
/// GET "api/stops/{}/usages"; `StopUsageLoaded`.
[[nodiscard]] Task task_stop_usage(Client c, Uuid stop_id);
/// GET "api/networks/{}/stop-merges?meters=35.0"; `StopMergesLoaded`.
[[nodiscard]] Task task_stop_merges(Client c, Uuid network_id);
/// POST "api/networks/{}/stop-merges"; "{} arrêt(s) fusionné(s) ({} itinéraire(s) repris)".
[[nodiscard]] WriteJob task_merge_stops(Client c, Uuid network_id, std::vector<StopMergeGroupInput> groups);

// Lines and routes: the saves whose form waits answer `MapSaved`.
/// POST "api/networks/{}/lines" without a line id, PUT "api/lines/{}" with one; "Ligne enregistrée".
[[nodiscard]] WriteJob task_save_line(Client c, Uuid network_id, std::optional<Uuid> line_id, LineInput line);
/// DELETE "api/lines/{}"; "Ligne supprimée".
[[nodiscard]] WriteJob task_delete_line(Client c, Uuid line_id);
/// POST "api/lines/{}/routes"; "Itinéraire créé".
[[nodiscard]] WriteJob task_create_route(Client c, Uuid line_id, RouteInput route);
/// PUT "api/routes/{}"; "Itinéraire mis à jour", or "Itinéraire renommé et enregistré" for a rename.
[[nodiscard]] WriteJob task_update_route(Client c, Uuid route_id, RouteInput route, bool rename);
/// DELETE "api/routes/{}"; "Itinéraire supprimé".
[[nodiscard]] WriteJob task_delete_route(Client c, Uuid route_id);
/// GET "api/routes/{}/analyze" with the gauge and "osm=true"; `RouteAnalysisLoaded`.
[[nodiscard]] Task task_route_analysis(Client c, Uuid route_id, std::string gauge, bool osm);
/// "api/routes/{}/analyze{}": "?gauge=" (encoded) when given, "osm=true" when asked.
[[nodiscard]] std::string route_analysis_path(const Uuid& route_id, std::string_view gauge, bool osm);

// Road tracing: `RouteByRoadDone`, the link preview `LinkRouteByRoadDone`.
[[nodiscard]] WriteJob task_trace_route(Client c, Uuid route_id, bool overwrite, std::string gauge);
/// The routes one after the other; the first failure ends it; "{} tronçon(s) tracé(s) sur la ligne".
[[nodiscard]] WriteJob task_trace_line_routes(Client c, std::vector<Uuid> route_ids, bool overwrite, std::string gauge);
/// The routes of a line traced in order: one report holding every route's links, issues and risks,
/// with the totals. A refusal ends it; `part` and `traced`, when given, then hold the routes traced
/// before it ("route:<id>") and their report.
[[nodiscard]] api::ApiResult<RoutingReportDto> trace_line_routes(const api::ApiClient& c, const std::vector<Uuid>& route_ids,
                                                                 bool overwrite, const std::string& gauge,
                                                                 std::optional<BatchPart>* part = nullptr,
                                                                 std::optional<RoutingReportDto>* traced = nullptr);
/// The link alone, no gauge, no passing points.
[[nodiscard]] WriteJob task_retrace_link(Client c, Uuid link_id);
/// The link with the gauge and no passing points.
[[nodiscard]] WriteJob task_trace_link(Client c, Uuid link_id, std::string gauge);
/// The link through the passing points (longitude, latitude pairs, flat).
[[nodiscard]] WriteJob task_apply_link_detour(Client c, Uuid link_id, std::string gauge, std::vector<double> vias);
[[nodiscard]] WriteJob task_preview_link_detour(Client c, Uuid link_id, std::string gauge, std::vector<double> vias);

// Links: `TaskDone`.
/// PUT "api/links/{}/travel-time"; "Temps de parcours mis à jour".
[[nodiscard]] WriteJob task_set_link_time(Client c, Uuid link_id, std::optional<double> seconds);
/// The same with null; "Temps remis aux règles du réseau".
[[nodiscard]] WriteJob task_reset_link_time(Client c, Uuid link_id);
/// PUT "api/links/{}/geometry"; "Longueur commerciale enregistrée".
[[nodiscard]] WriteJob task_save_commercial_length(Client c, Uuid link_id, LinkGeometryInput geometry);
/// PUT "api/links/{}/geometry"; "Tracé copié depuis le sens inverse".
[[nodiscard]] WriteJob task_copy_reverse_geometry(Client c, Uuid link_id, LinkGeometryInput geometry);
/// PUT "api/links/{}/tracks"; "Infrastructure de voies enregistrée".
[[nodiscard]] WriteJob task_save_link_tracks(Client c, Uuid link_id, LinkTracksInput tracks);

// Travel-time rules: `MapSaved`.
/// PUT "api/networks/{}/travel-time-rules"; "Règles de temps enregistrées".
[[nodiscard]] WriteJob task_save_travel_time_rules(Client c, Uuid network_id, TravelTimeRulesDto rules);
/// The save, then POST "api/networks/{}/travel-times/recompute?replaceSchedule={}".
[[nodiscard]] WriteJob task_recompute_travel_times(Client c, Uuid network_id, TravelTimeRulesDto rules, bool replace_schedule);
[[nodiscard]] api::ApiResult<std::string> recompute_travel_times(const api::ApiClient& c, const Uuid& network_id,
                                                                 const TravelTimeRulesDto& rules, bool replace_schedule);

// Drafts, adoption and revisions.
[[nodiscard]] Task task_offer_diff(Client c, Uuid network_id);
[[nodiscard]] Task task_offer_compare(Client c, Uuid network_id);
/// POST "api/networks/{}/apply?preview=false"; `NetworkChanged` with the counts.
[[nodiscard]] WriteJob task_apply_draft(Client c, Uuid network_id, bool overwrite);
/// "Mis en production : +{} ajoutée(s), −{} retirée(s), ~{} modifiée(s)".
[[nodiscard]] std::string draft_applied_text(const DraftApplyDto& d);
/// The adoption date of the typed text ("%Y-%m-%d" or "%d/%m/%Y"): `fallback` when blank, none
/// when it does not read as a date.
[[nodiscard]] std::optional<Date> effective_adoption_date(std::string_view text, const Date& fallback);
[[nodiscard]] Task task_preview_adoption(Client c, Uuid network_id, Date from);
/// POST "api/networks/{}/adoption?from={}"; "Variante « {} » adoptée à compter du {}".
[[nodiscard]] WriteJob task_schedule_adoption(Client c, Uuid network_id, Date from);
/// DELETE "api/networks/{}/adoption"; "Adoption programmée annulée".
[[nodiscard]] WriteJob task_cancel_adoption(Client c, Uuid network_id);
[[nodiscard]] Task task_network_history(Client c, Uuid network_id);
/// POST "api/revisions/{}/undo"; "Mise en production annulée".
[[nodiscard]] WriteJob task_undo_revision(Client c, Uuid revision_id);

// Import and export.
/// How long a network upload may take: the files can be large.
inline constexpr std::chrono::milliseconds kImportTimeout = std::chrono::hours(1);
/// Posts the body to "api/networks/import?file={}" as it is read; "Réseau « {} » importé" with
/// `name`. A failed read aborts the upload with a French error.
[[nodiscard]] api::ApiResult<std::string> import_network_body(const api::ApiClient& c, const std::string& name,
                                                              api::StreamedBody body);
/// Streams the file from disk through `import_network_body`, whatever its size.
[[nodiscard]] api::ApiResult<std::string> import_network_file(const api::ApiClient& c, const std::filesystem::path& file);
/// Asks for the file, then `import_network_file`; `NetworkChanged`, empty when cancelled.
[[nodiscard]] WriteJob task_import_network(Client c);
/// GET "api/networks/{}/gtfs"; `FileDownloaded` with "melvora-gtfs.zip".
[[nodiscard]] Task task_export_gtfs(Client c, Uuid network_id);
/// GET "api/networks/{}/export/{}"; `FileDownloaded` with `name`.
[[nodiscard]] Task task_export_network(Client c, Uuid network_id, std::string format, std::string name);
/// "melvora-{}.xml" for "netex" and "tf", "melvora-{}.zip" for any other word.
[[nodiscard]] std::string export_name(std::string_view format);
/// The stops of the map as "arrets-reseau.csv": one line a stop, cells escaped.
[[nodiscard]] std::string stops_csv(const NetworkMapDto& map);

}  // namespace melvora::app
