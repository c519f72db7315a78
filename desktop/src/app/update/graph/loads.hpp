#pragma once
/// The timetable graph's reports: the year's offer audit, the track report and the costing boards.

#include "app/update/graph/common.hpp"

namespace melvora::app::graph_update {

[[nodiscard]] Task run_offer_audit(App& app);
[[nodiscard]] Task offer_audit_loaded(App& app, OfferAuditLoaded& x);
[[nodiscard]] Task load_track_report(App& app);
[[nodiscard]] Task track_report_loaded(App& app, TrackReportLoaded& x);
[[nodiscard]] Task costing_field_changed(App& app, CostingFieldChanged& x);
[[nodiscard]] Task load_costing_data(App& app);
[[nodiscard]] Task costing_boards_loaded(App& app, CostingBoardsLoaded& x);

}  // namespace melvora::app::graph_update
