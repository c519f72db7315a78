#pragma once
/// Tasks of the vehicle-block and driver-duty screens, and the pure rules the update step applies
/// around them: the boards' visible windows, the regime an action works on and the strategies of
/// applied scenarios.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/endpoints/scheduling.hpp"
#include "app/runtime/write_job.hpp"
#include "app/tasks/session_tasks.hpp"
#include "bodies/scheduling_bodies.hpp"

namespace melvora::app {

// Board windows (seconds from midnight, kept inside 0 .. 28 h).

struct BoardWindow {
    float start = 14400.0f;
    float end = 90000.0f;
    friend bool operator==(const BoardWindow&, const BoardWindow&) = default;
};

/// 04:00 to 25:00.
inline constexpr BoardWindow kBoardDay{14400.0f, 90000.0f};

/// Zoom about the centre; the half-span kept within 1800 .. `max_half`.
[[nodiscard]] BoardWindow board_zoom(BoardWindow w, float factor, float max_half);
/// The block board's zoom about `anchor`: the span kept within 3600 .. 100800, cut at the day's end.
[[nodiscard]] BoardWindow block_board_zoom_at(BoardWindow w, float factor, float anchor);
/// The duty board's zoom about `anchor`: the span kept within 3600 .. 86400, shifted back into the day.
[[nodiscard]] BoardWindow duty_board_zoom_at(BoardWindow w, float factor, float anchor);
/// The window moved by `shift` seconds with its span kept, stopping at the day's edges.
[[nodiscard]] BoardWindow board_pan(BoardWindow w, float shift);

// Regimes and strategies.

/// The first regime active on the board's date, else the first regime; none without regimes.
[[nodiscard]] const ServicePatternDto* board_regime(const std::vector<ServicePatternDto>& patterns);
/// `name` when present, else `code`.
[[nodiscard]] std::string regime_label(const ServicePatternDto& p);
/// "Economic", "Social" and "MinDeadhead" as sent; any other text is "Balanced".
[[nodiscard]] std::string block_scenario_strategy(std::string_view strategy);
/// "Economic", "Social" and "NoSplit" as sent; any other text is "Balanced".
[[nodiscard]] std::string duty_scenario_strategy(std::string_view strategy);

// Vehicle blocks.

/// PUT "api/vehicle-blocks/{id}"; "Journée véhicule mise à jour" (`VehicleBlockSaved`).
[[nodiscard]] WriteJob task_save_vehicle_block(Client c, Uuid block, VehicleBlockInput body);
/// POST "api/vehicle-blocks/{id}/force-depot" with the trip and the flag.
[[nodiscard]] WriteJob task_forced_depot_return(Client c, Uuid block, Uuid trip, bool forced);
/// POST "api/networks/{id}/vehicle-blocks"; the reply must read as a `CreatedId`.
[[nodiscard]] WriteJob task_create_vehicle_block(Client c, Uuid network, VehicleBlockInput body);
/// DELETE "api/vehicle-blocks/{id}".
[[nodiscard]] WriteJob task_delete_vehicle_block(Client c, Uuid block);
/// POST "api/vehicle-blocks/assign" with the one trip; no block takes it out of its block.
[[nodiscard]] WriteJob task_assign_trips_to_block(Client c, Uuid trip, std::optional<Uuid> block);
/// POST "api/networks/{id}/vehicle-blocks/auto" (`BlocksGenerated`).
[[nodiscard]] WriteJob task_generate_vehicle_blocks(Client c, Uuid network, BlockAutoInput body);
/// POST "api/networks/{id}/vehicle-blocks/compare" (`BlockScenariosLoaded`).
[[nodiscard]] Task task_compare_block_scenarios(Client c, Uuid network, BlockAutoInput body);
/// POST "api/networks/{id}/vehicle-blocks/from-import" without body (`BlocksGenerated`).
[[nodiscard]] WriteJob task_blocks_from_import(Client c, Uuid network);
/// GET "api/networks/{id}/vehicle-blocks/energy?patternId=&vehicleId=" (`BlockEnergyLoaded`).
[[nodiscard]] Task task_block_energy(Client c, Uuid network, Uuid pattern, Uuid vehicle);
/// POST "api/networks/{id}/road-matrix?refresh=" without body; `TaskDone` with the server's summary.
[[nodiscard]] WriteJob task_road_matrix(Client c, Uuid network, bool refresh);

// Driver duties.

/// POST "api/networks/{id}/driver-duties"; the reply must read as a `CreatedId`.
[[nodiscard]] WriteJob task_create_driver_duty(Client c, Uuid network, DutyInput body);
/// PUT "api/driver-duties/{id}"; "Service conducteur mis à jour" (`DutyFormSaved`).
[[nodiscard]] WriteJob task_save_driver_duty(Client c, Uuid duty, DutyInput body);
/// DELETE "api/driver-duties/{id}".
[[nodiscard]] WriteJob task_delete_driver_duty(Client c, Uuid duty);
/// POST "api/driver-duties/assign" with the one trip; no duty takes it out of its duty.
[[nodiscard]] WriteJob task_assign_trips_to_duty(Client c, Uuid trip, std::optional<Uuid> duty);
/// GET "api/driver-duties/reliefs/{trip}" (`TripReliefsLoaded`).
[[nodiscard]] Task task_load_reliefs(Client c, Uuid trip);
/// PUT "api/driver-duties/reliefs/{trip}" with {"stop": n or null}; `TripReliefSaved`.
[[nodiscard]] WriteJob task_save_relief(Client c, Uuid trip, std::optional<std::int32_t> stop);
/// POST "api/networks/{id}/driver-duties/auto" (`DutiesGenerated`).
[[nodiscard]] WriteJob task_generate_driver_duties(Client c, Uuid network, DutyAutoInput body);
/// POST "api/networks/{id}/driver-duties/compare" (`DutyScenariosLoaded`).
[[nodiscard]] Task task_compare_duty_scenarios(Client c, Uuid network, DutyAutoInput body);
/// PUT "api/work-rules" with the twelve rules; the reply must read as rules (`DutyFormSaved`).
[[nodiscard]] WriteJob task_save_work_rules(Client c, WorkRulesDto rules);

}  // namespace melvora::app
