/*
 * Builds the loads that fill the screens: each function captures its arguments in a lambda passed
 * to `job`, which queries the API and wraps the result, value or error, in that screen's message.
 * Two templates cover the plain lists; the others build a path or call an endpoint function. Loads
 * that depend on a network, day, line or pattern also return a `LoadKey` made from the arguments,
 * so the message says what was asked even when the request failed. Where several requests feed one
 * message, the code decides which failure ends the load and which is merely carried along.
 */
#include "app/tasks/screen_tasks.hpp"
#include "app/message/blocks.hpp"
#include "app/message/day_planning.hpp"
#include "app/message/duties.hpp"
#include "app/message/graph.hpp"
#include "app/message/map.hpp"
#include "app/message/payroll.hpp"
#include "app/message/records.hpp"
#include "app/message/rosters.hpp"
#include "app/message/settings.hpp"
#include "app/message/workshop.hpp"

#include "api/calls.hpp"
#include "api/endpoints/accounts.hpp"
#include "api/endpoints/lists.hpp"
#include "api/endpoints/network.hpp"
#include "api/endpoints/offer.hpp"
#include "api/endpoints/operations.hpp"
#include "api/endpoints/paths.hpp"
#include "api/endpoints/payroll.hpp"
#include "api/endpoints/scheduling.hpp"
#include "api/endpoints/workshop.hpp"
#include "app/tasks/task_log.hpp"

namespace melvora::app {

namespace {

/// A list loader: GET "api/{resource}" into the message `M`.
template <class M, class T>
Task list_task(std::string name, Client c, std::string resource) {
    // The name and the resource are taken by value and moved, since the lambda outlives this call.
    // The result goes into `M` unopened, so a failed list reaches the screen through the same
    // message as a good one.
    return job(std::move(name), [c = std::move(c), resource = std::move(resource)]() -> Message {
        return M{api::get_list<T>(*c, resource)};
    });
}

/// A list loader over one of the core's list endpoints.
template <class M, auto Endpoint>
Task endpoint_list_task(std::string name, Client c) {
    // `Endpoint` is a template argument, fixed at compile time, so the lambda has only the client
    // to capture. The endpoint's return type must be one that `M` can be built from.
    return job(std::move(name), [c = std::move(c)]() -> Message { return M{Endpoint(*c)}; });
}

// Spells a boolean as query text; `std::to_string(true)` would give "1".
std::string flag(bool b) { return b ? "true" : "false"; }

/// The vehicle-block board is always asked with this minimum layover, in seconds.
constexpr std::int32_t kBlockBoardMinLayover = 300;

}  // namespace

// Works on a day count, so month ends and leap years need no special case: 2024-02-28 plus 2 gives
// 2024-03-01, and a negative count goes back. The year is checked after the conversion, with both
// limits included, so 9999-12-31 plus 1 gives nothing; callers must handle the empty result.
std::optional<Date> add_days(const Date& d, std::int64_t days) {
    const std::int64_t n = d.days_since_epoch() + days;
    Date out = Date::from_days_since_epoch(n);
    if (out.year < -9999 || out.year > 9999) return std::nullopt;
    return out;
}

Task task_load_day_plan(Client c, Date day) {
    return job("task_load_day_plan", [c = std::move(c), day]() -> Message {
        // The slots of `LoadKey` are, in order, network, day, line and pattern, as the loads below
        // fill them. Slots that played no part in the request stay empty; here only the day is
        // set.
        return DayPlanLoaded{LoadKey{std::nullopt, day, std::nullopt, std::nullopt}, api::api_get_day_plan(*c, day)};
    });
}

Task task_load_alerts(Client c) {
    return job("task_load_alerts", [c = std::move(c)]() -> Message {
        // The `days` parameter is fixed at 60 here; callers cannot change it.
        return AlertsLoaded{api::get_json<std::vector<AlertDto>>(*c, "api/alerts?days=60")};
    });
}

Task task_load_actuals(Client c, Date day) {
    return job("task_load_actuals", [c = std::move(c), day]() -> Message {
        // The day is part of the path rather than a query parameter, and is repeated in the key.
        return PlanningItemsLoaded{LoadKey{std::nullopt, day, std::nullopt, std::nullopt},
                                   api::get_json<std::vector<ActualRowDto>>(*c, "api/planning/" + day.to_string() +
                                                                                    "/actuals")};
    });
}

Task task_load_unavailabilities(Client c) {
    return list_task<UnavailabilitiesLoaded, Unavailability>("task_load_unavailabilities", std::move(c),
                                                             "unavailabilities");
}

Task task_load_leave_requests(Client c) {
    return job("task_load_leave_requests", [c = std::move(c)]() -> Message {
        // Always asks with `pending=true`, as the exchanges load below does, so callers have no
        // way to request the others here.
        return LeaveRequestsLoaded{
            api::get_json<std::vector<LeaveRequestDto>>(*c, "api/leave-requests?pending=" + flag(true))};
    });
}

Task task_load_driver_messages(Client c) {
    return list_task<DriverMessagesLoaded, DriverMessageDto>("task_load_driver_messages", std::move(c), "messages");
}

Task task_load_exchanges(Client c) {
    return job("task_load_exchanges", [c = std::move(c)]() -> Message {
        return ExchangesLoaded{api::get_json<std::vector<DutyExchangeDto>>(*c, "api/exchanges?pending=" + flag(true))};
    });
}

Task task_load_unproduced(Client c, Date from, Date to) {
    return job("task_load_unproduced", [c = std::move(c), from, to]() -> Message {
        return UnproducedLoaded{api::get_json<UnproducedReportDto>(
            *c, "api/planning/unproduced?from=" + from.to_string() + "&to=" + to.to_string())};
    });
}

Task task_load_incidents(Client c) {
    return list_task<IncidentsLoaded, Incident>("task_load_incidents", std::move(c), "incidents");
}

Task task_load_segment_chains(Client c) {
    return list_task<SegmentChainsLoaded, SegmentChain>("task_load_segment_chains", std::move(c), "segment-chains");
}

Task task_load_pta(Client c, Uuid network) {
    return job("task_load_pta", [c = std::move(c), network]() -> Message {
        return AdaptedPlansLoaded{LoadKey{network, std::nullopt, std::nullopt, std::nullopt},
                                  api::get_json<std::vector<AdaptedTransportPlanDto>>(
                                      *c, "api/networks/" + network.to_string() + "/pta")};
    });
}

Task task_load_drivers(Client c) {
    // The lists from here to contracts name an endpoint function, which settles both the path and
    // the record type. Quotes, invoices and maintenance plans instead give the record type and the
    // resource name to `list_task`.
    return endpoint_list_task<DriversLoaded, api::api_list_drivers>("task_load_drivers", std::move(c));
}
Task task_load_vehicles(Client c) {
    return endpoint_list_task<VehiclesLoaded, api::api_list_vehicles>("task_load_vehicles", std::move(c));
}
Task task_load_vehicle_categories(Client c) {
    return endpoint_list_task<VehicleCategoriesLoaded, api::api_list_vehicle_categories>(
        "task_load_vehicle_categories", std::move(c));
}
Task task_load_establishments(Client c) {
    return endpoint_list_task<EstablishmentsLoaded, api::api_list_establishments>("task_load_establishments",
                                                                                  std::move(c));
}
Task task_load_customers(Client c) {
    return endpoint_list_task<CustomersLoaded, api::api_list_customers>("task_load_customers", std::move(c));
}
Task task_load_segments(Client c) {
    return endpoint_list_task<SegmentsLoaded, api::api_list_segments>("task_load_segments", std::move(c));
}
Task task_load_contracts(Client c) {
    return endpoint_list_task<ContractsLoaded, api::api_list_contracts>("task_load_contracts", std::move(c));
}
Task task_load_quotes(Client c) { return list_task<QuotesLoaded, Quote>("task_load_quotes", std::move(c), "quotes"); }
Task task_load_invoices(Client c) {
    return list_task<InvoicesLoaded, Invoice>("task_load_invoices", std::move(c), "invoices");
}
Task task_load_maintenance_plans(Client c) {
    return list_task<MaintenancePlansLoaded, MaintenancePlan>("task_load_maintenance_plans", std::move(c),
                                                              "maintenance-plans");
}

Task task_load_subcontractors(Client c) {
    return job("task_load_subcontractors", [c = std::move(c)]() -> Message {
        auto list = api::api_list_subcontractors(*c);
        if (!list) return SubcontractorsLoaded{failure(std::move(list).error())};
        // The statement is left empty because this load has no month to ask for.
        // `task_load_subcontracting` answers with the same message type, so its receiver must
        // accept a list without a statement.
        return SubcontractorsLoaded{SubcontractorsAndStatement{std::move(*list), std::nullopt}};
    });
}

Task task_load_subcontracting(Client c, std::int32_t year, std::uint32_t month) {
    return job("task_load_subcontracting", [c = std::move(c), year, month]() -> Message {
        auto list = api::api_list_subcontractors(*c);
        // The list is required: without it the load ends here and the statement is never
        // requested.
        if (!list) return SubcontractorsLoaded{failure(std::move(list).error())};
        // The month is sent without padding, so March 2025 becomes "year=2025&month=3".
        auto statement = api::get_json<SubcontractingDto>(
            *c, "api/subcontracting?year=" + std::to_string(year) + "&month=" + std::to_string(month));
        // The statement is optional. If its request fails, `read` stays empty and the list is
        // still delivered, but the message then carries no statement error.
        std::optional<SubcontractingDto> read;
        if (statement) read = std::move(*statement);
        return SubcontractorsLoaded{SubcontractorsAndStatement{std::move(*list), std::move(read)}};
    });
}

Task task_load_network_map(Client c, Uuid network) {
    return job("task_load_network_map", [c = std::move(c), network]() -> Message {
        return NetworkLoaded{LoadKey{network, std::nullopt, std::nullopt, std::nullopt},
                             api::get_json<NetworkMapDto>(*c, "api/networks/" + network.to_string() + "/map")};
    });
}

Task task_load_travel_time_rules(Client c, Uuid network) {
    return job("task_load_travel_time_rules", [c = std::move(c), network]() -> Message {
        return TravelTimeRulesLoaded{
            LoadKey{network, std::nullopt, std::nullopt, std::nullopt},
            api::get_json<TravelTimeRulesDto>(*c, "api/networks/" + network.to_string() + "/travel-time-rules")};
    });
}

Task task_load_lines(Client c, Uuid network) {
    return job("task_load_lines", [c = std::move(c), network]() -> Message {
        return LinesLoaded{LoadKey{network, std::nullopt, std::nullopt, std::nullopt},
                           api::api_list_lines(*c, network)};
    });
}

Task task_load_line_graph(Client c, Uuid network, Uuid line, Date day) {
    return job("task_load_line_graph", [c = std::move(c), network, line, day]() -> Message {
        // The line and the day alone identify the graph for the request; the network is not sent
        // and serves only to complete the key.
        return LineGraphLoaded{LoadKey{network, day, line, std::nullopt}, api::api_get_line_graph(*c, line, day)};
    });
}

Task task_load_block_board(Client c, Uuid network, Date day, std::optional<Uuid> line) {
    return job("task_load_block_board", [c = std::move(c), network, day, line]() -> Message {
        // The same `line` goes into the key and the request, so the message tells a board asked
        // for one line from one asked without a line.
        return VehicleBlocksLoaded{LoadKey{network, day, line, std::nullopt},
                                   api::api_get_block_board(*c, network, day, kBlockBoardMinLayover, line)};
    });
}

Task task_load_duty_board(Client c, Uuid network, Date day, std::optional<Uuid> pattern) {
    return job("task_load_duty_board", [c = std::move(c), network, day, pattern]() -> Message {
        // The pattern belongs in the fourth slot; the third, used for lines, stays empty. Swapping
        // the two would still compile, as both are optional ids.
        return DriverDutiesLoaded{LoadKey{network, day, std::nullopt, pattern},
                                  api::api_get_duty_board(*c, network, day, pattern)};
    });
}

Task task_load_costing_boards(Client c, Uuid network, Date day) {
    return job("task_load_costing_boards", [c = std::move(c), network, day]() -> Message {
        // Elements of a braced list are evaluated left to right, so the block board is requested
        // before the duty board. The second request is made whatever the first returned, and each
        // result keeps its own error. Both are asked without a line or pattern, and the blocks use
        // the same minimum layover as `task_load_block_board`.
        return CostingBoardsLoaded{LoadKey{network, day, std::nullopt, std::nullopt},
                                   api::api_get_block_board(*c, network, day, kBlockBoardMinLayover, std::nullopt),
                                   api::api_get_duty_board(*c, network, day, std::nullopt)};
    });
}

Task task_load_rosters(Client c, Uuid network) {
    // `mutable` lets the captured client be moved into the call; in a const lambda `std::move`
    // would only copy it. The lambda gives its client away, so it is meant to run once.
    return job("task_load_rosters", [c = std::move(c), network]() mutable -> Message {
        return RostersLoaded{LoadKey{network, std::nullopt, std::nullopt, std::nullopt},
                             api::load_rosters_task(std::move(c), network)};
    });
}

Task task_load_network_crew_board(Client c, Uuid network, std::optional<Uuid> pattern) {
    return job("task_load_network_crew_board", [c = std::move(c), network, pattern]() -> Message {
        return CrewPatternsLoaded{LoadKey{network, std::nullopt, std::nullopt, pattern},
                                  api::api_get_crew_board(*c, network, pattern)};
    });
}

Task task_load_payroll(Client c, std::int32_t year, std::uint32_t month) {
    return job("task_load_payroll", [c = std::move(c), year, month]() -> Message {
        // The month's payroll decides the outcome: if it fails, its error becomes the message and
        // the three further requests are not made. The month is cast because `payroll_month_path`
        // is given a signed value.
        auto first = api::api_get_payroll(*c, api::payroll_month_path(year, static_cast<std::int32_t>(month)));
        if (!first) return PayrollRulesLoaded{failure(std::move(first).error())};
        const std::string y = std::to_string(year);
        // The month's value is moved in, then the year's payroll, the leave balances and the
        // allowance rules are requested in that order. These three are stored as results,
        // unchecked here, so one failing does not discard the month; readers of `PayrollData` must
        // test each before using it.
        PayrollData data{std::move(*first), api::api_get_payroll(*c, api::payroll_year_path(year)),
                         api::get_json<LeaveBalancesDto>(*c, "api/payroll/leaves?year=" + y),
                         api::get_json<AllowanceRulesDto>(*c, "api/payroll/rules")};
        return PayrollRulesLoaded{std::move(data)};
    });
}

Task task_load_check_list(Client c) {
    return job("task_load_check_list", [c = std::move(c)]() -> Message {
        return CheckListLoaded{api::get_json<CheckListDto>(*c, "api/vehicle-checks/list")};
    });
}

Task task_load_vehicle_checks(Client c, Date from, Date to) {
    return job("task_load_vehicle_checks", [c = std::move(c), from, to]() -> Message {
        // `defects` is sent as false on every call, and the dates go out as given, without being
        // compared here.
        return VehicleChecksLoaded{api::get_json<std::vector<VehicleCheckDto>>(
            *c, "api/vehicle-checks?from=" + from.to_string() + "&to=" + to.to_string() + "&defects=false")};
    });
}

Task task_load_workshop(Client c, Date day) {
    return job("task_load_workshop", [c = std::move(c), day]() mutable -> Message {
        // The `api::` qualifier matters: unqualified, the name would find this very function,
        // which returns a `Task` rather than the workshop data. The lambda is `mutable` so that
        // the client can be moved on.
        return WorkshopLoaded{api::task_load_workshop(std::move(c), day)};
    });
}

Task task_load_settings_data(Client c) {
    return job("task_load_settings_data", [c = std::move(c)]() mutable -> Message {
        // The settings data is whatever the accounts load returns, passed on with its error if it
        // has one. The client is moved out of the capture, as in the rosters load.
        return SettingsDataLoaded{api::task_load_accounts(std::move(c))};
    });
}

}  // namespace melvora::app
