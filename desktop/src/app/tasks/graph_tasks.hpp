#pragma once
/// The trip edits of the timetable graph: shifts, duplicates, deletes, renumbering, running-time
/// profiles, trip sheet saves, partial termini, their undo, and the offer and track reports.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/endpoints/offer.hpp"
#include "app/message/graph.hpp"
#include "app/runtime/write_job.hpp"
#include "app/tasks/session_tasks.hpp"
#include "platform/platform.hpp"

namespace melvora::app {

/// One shift request; the undo entry rides along and is filed only when the shift succeeded.
/// Refused over several trips, the trips are read back against their times `before` (as the
/// shift found them): the ones moved are the reply's part, their undo filed.
[[nodiscard]] WriteJob task_shift_trips(Client c, std::vector<Uuid> ids, std::int32_t seconds, std::string done_text,
                                    std::optional<UndoEntry> undo, std::vector<TripTimes> before = {});
[[nodiscard]] WriteJob task_duplicate_trip(Client c, Uuid id);
/// Copies the trips (best effort), then deletes them; `TripsDeleted` with the copy.
[[nodiscard]] WriteJob task_delete_trips(Client c, std::vector<Uuid> ids, std::string label);
[[nodiscard]] WriteJob task_renumber_trips(Client c, TripRenumberInput input, std::string done_text);
/// Saves the bodies one after another; the first refusal stops the run, the trips saved before
/// it staying saved (the reply's part, with the undo of that part). `sheet`: the trip whose sheet
/// sent the save.
[[nodiscard]] WriteJob task_save_trips(Client c, std::vector<std::pair<Uuid, TripInput>> trips, std::string done_text,
                                   std::optional<UndoEntry> undo, std::optional<Uuid> sheet = std::nullopt);
/// The trip cut to its stops `first` .. `last`; `TripEditDone` with the trip as the server made it.
[[nodiscard]] WriteJob task_set_partial_terminus(Client c, Uuid id, std::int32_t first, std::int32_t last);
/// Creates the route's trips from the generator's parameters; `TripCreated` with the reply.
[[nodiscard]] WriteJob task_generate_trips(Client c, Uuid route, TripGenerationInput parameters);
/// The same parameters simulated; `TripPreviewLoaded` with the simulated trips.
[[nodiscard]] WriteJob task_preview_trips(Client c, Uuid route, TripGenerationInput parameters);
/// The reversal of one undo entry; times put back are a batch, trip by trip (`TripEditDone`).
[[nodiscard]] WriteJob task_undo(Client c, UndoEntry entry);
[[nodiscard]] Task task_offer_audit(Client c, Uuid network, OfferAuditInput input);
[[nodiscard]] Task task_load_track_report(Client c, Uuid network, Date day);
[[nodiscard]] WriteJob task_assign_track_platforms(Client c, Uuid network, Date day);

/// Creates the regime in the network, or updates `editing`; `RegimeSaved` with the toast text.
[[nodiscard]] WriteJob task_save_service_pattern(Client c, std::optional<Uuid> editing, Uuid network, Date day,
                                             ServicePatternInput input);
[[nodiscard]] WriteJob task_duplicate_service_pattern(Client c, Uuid network, Uuid regime, Date day);
[[nodiscard]] WriteJob task_extend_service_pattern(Client c, Uuid regime, Date day);
[[nodiscard]] WriteJob task_delete_service_pattern(Client c, Uuid regime);

/// The native open dialog, replaceable in tests.
using OpenFileDialog =
    std::function<platform::DialogOutcome(const std::string& title, const std::vector<platform::FileFilter>& filters)>;

/// Files larger than this are not read.
inline constexpr std::uintmax_t kImportFileLimit = 64u * 1024u * 1024u;
/// The whole chosen file as UTF-8 text (invalid sequences replaced); a clear French error when it
/// cannot be read or is larger than `kImportFileLimit`.
[[nodiscard]] api::ApiResult<std::string> read_import_file(const std::filesystem::path& path);

/// The routes the census trips of each direction go to.
struct CensusRoutes {
    Uuid regime;
    std::optional<Uuid> outbound;
    std::optional<Uuid> inbound;
};
/// The generation request of one direction of a census table.
[[nodiscard]] TripGenerationInput census_generation(const Uuid& regime, std::vector<std::int32_t> departures,
                                                   bool return_direction);
/// Reads the census text and asks the server for the trips of each direction that has a route.
[[nodiscard]] api::ApiResult<CensusImportReport> import_census_text(const api::ApiClient& client, std::string_view text,
                                                                    const CensusRoutes& routes);
/// Dialog, file, census table, then one generation per direction; `CensusImported`.
[[nodiscard]] WriteJob task_import_census(Client c, CensusRoutes routes, OpenFileDialog open = platform::open_file_dialog);
/// The timetable grid import of the network; `NetworkChanged` with its summary ("" when cancelled).
[[nodiscard]] WriteJob task_import_timetable_grid(Client c, Uuid network, std::string line_short_name, Date day,
                                              OpenFileDialog open = platform::open_file_dialog);

/// "Course décalée de +5 min" style counts: seconds / 60 truncated, with their sign.
[[nodiscard]] std::string signed_shift_minutes(std::int32_t seconds);

}  // namespace melvora::app
