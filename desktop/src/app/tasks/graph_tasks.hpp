#pragma once
/// The trip edits of the timetable graph: shifts, duplicates, deletes, renumbering, running-time
/// profiles, trip sheet saves, partial termini, their undo, and the offer and track reports.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/endpoints/offer.hpp"
#include "app/tasks/session_tasks.hpp"

namespace melvora::app {

/// One shift request; the undo entry rides along and is filed only when the shift succeeded.
[[nodiscard]] Task task_shift_trips(Client c, std::vector<Uuid> ids, std::int32_t seconds, std::string done_text,
                                    std::optional<UndoEntry> undo);
[[nodiscard]] Task task_duplicate_trip(Client c, Uuid id);
/// Copies the trips (best effort), then deletes them; `TripsDeleted` with the copy.
[[nodiscard]] Task task_delete_trips(Client c, std::vector<Uuid> ids, std::string label);
[[nodiscard]] Task task_renumber_trips(Client c, TripRenumberInput input, std::string done_text);
/// Saves the bodies one after another; the first failure stops the run.
[[nodiscard]] Task task_save_trips(Client c, std::vector<std::pair<Uuid, TripInput>> trips, std::string done_text,
                                   std::optional<UndoEntry> undo);
[[nodiscard]] Task task_set_partial_terminus(Client c, Uuid id, std::int32_t first, std::int32_t last);
/// Creates the route's trips from the generator's parameters; `TripCreated` with the reply.
[[nodiscard]] Task task_generate_trips(Client c, Uuid route, TripGenerationInput parameters);
/// The same parameters simulated; `TripPreviewLoaded` with the simulated trips.
[[nodiscard]] Task task_preview_trips(Client c, Uuid route, TripGenerationInput parameters);
/// The reversal of one undo entry.
[[nodiscard]] Task task_undo(Client c, UndoEntry entry);
[[nodiscard]] Task task_offer_audit(Client c, Uuid network, OfferAuditInput input);
[[nodiscard]] Task task_load_track_report(Client c, Uuid network, Date day);
[[nodiscard]] Task task_assign_track_platforms(Client c, Uuid network, Date day);

/// "Course décalée de +5 min" style counts: seconds / 60 truncated, with their sign.
[[nodiscard]] std::string signed_shift_minutes(std::int32_t seconds);

}  // namespace melvora::app
