#pragma once
/// The timetable graph's imports and exports: census and timetable files, the costing sheet and
/// the line's timetable.

#include "app/update/graph/common.hpp"

namespace melvora::app::graph_update {

[[nodiscard]] Task export_census_csv(App& app);
[[nodiscard]] Task export_timetable_grid_csv(App& app);
[[nodiscard]] Task import_census_csv(App& app, ImportCensusCsv& x);
[[nodiscard]] Task export_costing_csv(App& app);
[[nodiscard]] Task census_imported(App& app, CensusImported& x);
[[nodiscard]] Task import_timetable_csv(App& app, ImportTimetableCsv& x);
[[nodiscard]] Task download_line_timetable_pdf(App& app);

}  // namespace melvora::app::graph_update
