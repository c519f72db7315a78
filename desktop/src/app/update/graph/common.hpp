#pragma once
/// What the timetable graph's update arms share: the trip sheet and the regime form, the trips
/// and regimes as the records of their writes, and what an accepted edit makes of the graph shown.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/message/graph.hpp"
#include "app/runtime/task.hpp"
#include "app/state/app.hpp"
#include "app/state/graph_state.hpp"
#include "app/update/graph_edits.hpp"

namespace melvora::app::graph_update {

const GraphTripDto* loaded_trip(const App& app, const Uuid& id);
/// The trip a write builds on: as loaded, else as its last accepted write left it while the write
/// waited (another line shown since).
const GraphTripDto* trip_base(const App& app, const Uuid& id);
/// The trips `ids` as a write sends them: from their base now, `change` made.
std::vector<std::pair<std::string, GraphTripDto>> trips_sent(const App& a, const std::vector<Uuid>& ids,
                                                             const std::function<void(GraphTripDto&)>& change);

std::string trip_code_or_word(const App& app, const Uuid& id);

/// The trip sheet: a save's reply is adopted only by the sheet filled for its trip, and a refusal
/// that lands after another trip was chosen names its own.
inline constexpr const char* kTripSheet = "graph.trip-sheet";

/// No trip chosen any more: a sheet save still on its way belongs to the trip it was sent for.
void clear_trip(App& app);

void clear_choices(App& app);

/// The trip sheet from the loaded trip: wholly on a selection, or after a reload over the fields
/// the user did not edit (a drag, a shift or "Limiter" shows the new times).
void fill_trip_form(App& app, const std::optional<Uuid>& id, FillMode mode = FillMode::Whole);

/// A trip as the record its writes carry: one write of it at a time, the next built from the last.
std::string trip_record(const Uuid& id);

std::vector<std::string> trip_records(const std::vector<Uuid>& ids);

std::string regime_record(const Uuid& id);

/// A graph read started before an accepted edit holds the trips as they were.
std::vector<std::string> graph_channels();

/// The loaded graph changed under an accepted edit: drawn again, and the sheet's untouched fields
/// refilled from its trip.
void graph_changed(App& app);

/// What an accepted edit of trips makes them in the loaded graph: `change` applied to each of
/// `ids` still there.
Confirm trips_confirm(std::vector<Uuid> ids, std::function<void(GraphTripDto&)> change);

/// Trips saved with these bodies.
Confirm bodies_confirm(const std::vector<std::pair<Uuid, TripInput>>& bodies);

/// The replies of a write tied to the graph shown: a change of network, line or day drops their
/// effects, so a preview, an undo entry or a confirmed edit never lands on another line's graph.
Within graph_shown(Within w = {});

Task on_graph(App& app, WriteJob job, const Confirms& op, Confirm confirm, Within w = {});

template <Effect E>
    requires(E != Effect::Confirms)
Task on_graph(App& app, WriteJob job, const Op<E>& op, Within w = {}) {
    return app.start_write(std::move(job), op, graph_shown(std::move(w)));
}

/// The regime form: a save's answer resets only the form it was sent from.
inline constexpr const char* kRegimeForm = "graph.regime";

RegimeForm& regime(App& app);

/// The regime form from the regime `p`: the fields the user did not edit (all of them right
/// after `EditRegime`), and the parity and kind its update sends back.
void fill_regime_form(RegimeForm& f, const ServicePatternDto& p);

const ServicePatternDto* loaded_regime(const App& app, const std::optional<Uuid>& id);

/// An edit that files an undo entry answered (`filed`: it did). The undo asked while it was out
/// runs once every edit it waited for answered, so it takes back the newest of them; when one was
/// refused or filed nothing, or a newer edit's entry came first, nothing is undone and a toast
/// says why.
Task undo_after_landing(App& app, const Message& m, bool accepted, bool filed);

}  // namespace melvora::app::graph_update
