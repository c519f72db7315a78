#pragma once
/// The screen-data loaders started by the screen reload: each takes its own client handle and
/// copies of the values it needs and ends with exactly one result message.

#include <optional>
#include <string>

#include "app/tasks/session_tasks.hpp"

namespace melvora::app {

[[nodiscard]] Task task_load_day_plan(Client c, Date day);
[[nodiscard]] Task task_load_alerts(Client c);
[[nodiscard]] Task task_load_actuals(Client c, Date day);
[[nodiscard]] Task task_load_unavailabilities(Client c);
[[nodiscard]] Task task_load_leave_requests(Client c);
[[nodiscard]] Task task_load_driver_messages(Client c);
[[nodiscard]] Task task_load_exchanges(Client c);
[[nodiscard]] Task task_load_unproduced(Client c, Date from, Date to);
[[nodiscard]] Task task_load_incidents(Client c);
[[nodiscard]] Task task_load_segment_chains(Client c);
[[nodiscard]] Task task_load_pta(Client c, Uuid network);
[[nodiscard]] Task task_load_drivers(Client c);
[[nodiscard]] Task task_load_vehicles(Client c);
[[nodiscard]] Task task_load_vehicle_categories(Client c);
[[nodiscard]] Task task_load_establishments(Client c);
[[nodiscard]] Task task_load_customers(Client c);
[[nodiscard]] Task task_load_segments(Client c);
[[nodiscard]] Task task_load_contracts(Client c);
[[nodiscard]] Task task_load_quotes(Client c);
[[nodiscard]] Task task_load_invoices(Client c);
[[nodiscard]] Task task_load_maintenance_plans(Client c);
[[nodiscard]] Task task_load_subcontractors(Client c);
[[nodiscard]] Task task_load_subcontracting(Client c, std::int32_t year, std::uint32_t month);
[[nodiscard]] Task task_load_network_map(Client c, Uuid network);
[[nodiscard]] Task task_load_travel_time_rules(Client c, Uuid network);
[[nodiscard]] Task task_load_lines(Client c, Uuid network);
[[nodiscard]] Task task_load_line_graph(Client c, Uuid network, Uuid line, Date day);
[[nodiscard]] Task task_load_block_board(Client c, Uuid network, Date day, std::optional<Uuid> line);
[[nodiscard]] Task task_load_duty_board(Client c, Uuid network, Date day, std::optional<Uuid> pattern);
/// The whole network's block and duty boards of `day`, no line or regime filter (the costing's).
[[nodiscard]] Task task_load_costing_boards(Client c, Uuid network, Date day);
[[nodiscard]] Task task_load_rosters(Client c, Uuid network);
/// The crew board of the network, of the trip group given (none: the server's choice).
[[nodiscard]] Task task_load_network_crew_board(Client c, Uuid network, std::optional<Uuid> pattern = std::nullopt);
[[nodiscard]] Task task_load_payroll(Client c, std::int32_t year, std::uint32_t month);
[[nodiscard]] Task task_load_check_list(Client c);
[[nodiscard]] Task task_load_vehicle_checks(Client c, Date from, Date to);
[[nodiscard]] Task task_load_workshop(Client c, Date day);
[[nodiscard]] Task task_load_settings_data(Client c);

/// The date `days` later (earlier when negative); none outside the calendar range.
[[nodiscard]] std::optional<Date> add_days(const Date& d, std::int64_t days);

}  // namespace melvora::app
