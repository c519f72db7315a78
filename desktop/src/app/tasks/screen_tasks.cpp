#include "app/tasks/screen_tasks.hpp"

#include "api/calls.hpp"
#include "app/tasks/task_log.hpp"

namespace melvora::app {

namespace {

template <class T>
api::ApiResult<std::vector<T>> get_list(const api::ApiClient& c, std::string_view resource) {
    return api::get_json<std::vector<T>>(c, "api/" + std::string(resource));
}

/// A list loader: GET "api/{resource}" into the message `M`.
template <class M, class T>
Task list_task(std::string name, Client c, std::string resource) {
    return job(std::move(name), [c = std::move(c), resource = std::move(resource)]() -> Message {
        return M{get_list<T>(*c, resource)};
    });
}

std::string flag(bool b) { return b ? "true" : "false"; }

}  // namespace

std::optional<Date> add_days(const Date& d, std::int64_t days) {
    const std::int64_t n = d.days_since_epoch() + days;
    Date out = Date::from_days_since_epoch(n);
    if (out.year < -9999 || out.year > 9999) return std::nullopt;
    return out;
}

Task task_load_day_plan(Client c, Date day) {
    return job("task_load_day_plan", [c = std::move(c), day]() -> Message {
        return DayPlanLoaded{LoadKey{std::nullopt, day, std::nullopt, std::nullopt},
                             api::get_json<DayPlanDto>(*c, "api/planning/" + day.to_string())};
    });
}

Task task_load_alerts(Client c) {
    return job("task_load_alerts", [c = std::move(c)]() -> Message {
        return AlertsLoaded{api::get_json<std::vector<AlertDto>>(*c, "api/alerts?days=60")};
    });
}

Task task_load_actuals(Client c, Date day) {
    return job("task_load_actuals", [c = std::move(c), day]() -> Message {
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
        return LeaveRequestsLoaded{
            api::get_json<std::vector<LeaveRequestDto>>(*c, "api/leave-requests?pending=" + flag(false))};
    });
}

Task task_load_driver_messages(Client c) {
    return list_task<DriverMessagesLoaded, DriverMessageDto>("task_load_driver_messages", std::move(c), "messages");
}

Task task_load_exchanges(Client c) {
    return job("task_load_exchanges", [c = std::move(c)]() -> Message {
        return ExchangesLoaded{api::get_json<std::vector<DutyExchangeDto>>(*c, "api/exchanges?pending=" + flag(false))};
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

Task task_load_drivers(Client c) { return list_task<DriversLoaded, Driver>("task_load_drivers", std::move(c), "drivers"); }
Task task_load_vehicles(Client c) {
    return list_task<VehiclesLoaded, Vehicle>("task_load_vehicles", std::move(c), "vehicles");
}
Task task_load_vehicle_categories(Client c) {
    return list_task<VehicleCategoriesLoaded, VehicleCategory>("task_load_vehicle_categories", std::move(c),
                                                               "vehicle-categories");
}
Task task_load_establishments(Client c) {
    return list_task<EstablishmentsLoaded, Establishment>("task_load_establishments", std::move(c), "establishments");
}
Task task_load_customers(Client c) {
    return list_task<CustomersLoaded, Customer>("task_load_customers", std::move(c), "customers");
}
Task task_load_segments(Client c) {
    return list_task<SegmentsLoaded, Segment>("task_load_segments", std::move(c), "segments");
}
Task task_load_contracts(Client c) {
    return list_task<ContractsLoaded, ServiceContract>("task_load_contracts", std::move(c), "contracts");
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
        auto list = get_list<Subcontractor>(*c, "subcontractors");
        if (!list) return SubcontractorsLoaded{failure(std::move(list).error())};
        return SubcontractorsLoaded{SubcontractorsAndStatement{std::move(*list), json::Value{}}};
    });
}

Task task_load_subcontracting(Client c, std::int32_t year, std::uint32_t month) {
    return job("task_load_subcontracting", [c = std::move(c), year, month]() -> Message {
        auto list = get_list<Subcontractor>(*c, "subcontractors");
        if (!list) return SubcontractorsLoaded{failure(std::move(list).error())};
        auto statement = api::get_json<SubcontractingDto>(
            *c, "api/subcontracting?year=" + std::to_string(year) + "&month=" + std::to_string(month));
        return SubcontractorsLoaded{
            SubcontractorsAndStatement{std::move(*list), statement ? std::move(*statement) : json::Value{}}};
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
                           api::get_json<std::vector<LineDto>>(*c, "api/networks/" + network.to_string() + "/lines")};
    });
}

Task task_load_line_graph(Client c, Uuid network, Uuid line, Date day) {
    return job("task_load_line_graph", [c = std::move(c), network, line, day]() -> Message {
        return LineGraphLoaded{LoadKey{network, day, line, std::nullopt},
                               api::get_json<TimeDistanceGraphDto>(
                                   *c, "api/lines/" + line.to_string() + "/graph?date=" + day.to_string())};
    });
}

Task task_load_block_board(Client c, Uuid network, Date day, std::optional<Uuid> line) {
    return job("task_load_block_board", [c = std::move(c), network, day, line]() -> Message {
        std::string path = "api/networks/" + network.to_string() + "/vehicle-blocks?date=" + day.to_string() +
                           "&minLayover=300";
        if (line) path += "&lineId=" + line->to_string();
        return VehicleBlocksLoaded{LoadKey{network, day, line, std::nullopt}, api::get_json<BlockBoardDto>(*c, path)};
    });
}

Task task_load_duty_board(Client c, Uuid network, Date day, std::optional<Uuid> pattern) {
    return job("task_load_duty_board", [c = std::move(c), network, day, pattern]() -> Message {
        std::string path = "api/networks/" + network.to_string() + "/driver-duties?date=" + day.to_string();
        if (pattern) path += "&patternId=" + pattern->to_string();
        return DriverDutiesLoaded{LoadKey{network, day, std::nullopt, pattern}, api::get_json<DutyBoardDto>(*c, path)};
    });
}

Task task_load_rosters(Client c, Uuid network) {
    return job("task_load_rosters", [c = std::move(c), network]() -> Message {
        const LoadKey key{network, std::nullopt, std::nullopt, std::nullopt};
        const std::string base = "api/networks/" + network.to_string();
        auto rosters = api::get_json<std::vector<RosterDto>>(*c, base + "/rosters");
        if (!rosters) return RostersLoaded{key, failure(std::move(rosters).error())};
        auto duties = api::get_json<std::vector<DutySummaryDto>>(*c, base + "/duty-summaries");
        return RostersLoaded{key, RostersAndDuties{std::move(*rosters),
                                                   duties ? std::move(*duties) : std::vector<DutySummaryDto>{}}};
    });
}

Task task_load_network_crew_board(Client c, Uuid network) {
    return job("task_load_network_crew_board", [c = std::move(c), network]() -> Message {
        return CrewPatternsLoaded{LoadKey{network, std::nullopt, std::nullopt, std::nullopt},
                                  api::get_json<CrewBoardDto>(*c, "api/networks/" + network.to_string() + "/crew")};
    });
}

Task task_load_payroll(Client c, std::int32_t year, std::uint32_t month) {
    return job("task_load_payroll", [c = std::move(c), year, month]() -> Message {
        const std::string y = std::to_string(year);
        auto first = api::get_json<PayrollDto>(*c, "api/payroll?year=" + y + "&month=" + std::to_string(month));
        if (!first) return PayrollRulesLoaded{failure(std::move(first).error())};
        // Later parts that fail are replaced by empty records.
        auto or_empty = [](api::ApiResult<json::Value> r) { return r ? std::move(*r) : json::Value{}; };
        PayrollData data{std::move(*first), or_empty(api::get_json<PayrollDto>(*c, "api/payroll/year?year=" + y)),
                         or_empty(api::get_json<LeaveBalancesDto>(*c, "api/payroll/leaves?year=" + y)),
                         or_empty(api::get_json<AllowanceRulesDto>(*c, "api/payroll/rules"))};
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
        return VehicleChecksLoaded{api::get_json<std::vector<VehicleCheckDto>>(
            *c, "api/vehicle-checks?from=" + from.to_string() + "&to=" + to.to_string() + "&defects=false")};
    });
}

Task task_load_workshop(Client c, Date day) {
    return job("task_load_workshop", [c = std::move(c), day]() -> Message {
        auto orders = api::get_json<std::vector<WorkOrder>>(*c, "api/work-orders");
        if (!orders) return WorkshopLoaded{failure(std::move(orders).error())};
        auto due = api::get_json<json::Value>(*c, "api/maintenance/due");
        if (!due) return WorkshopLoaded{failure(std::move(due).error())};
        auto parts = api::get_json<json::Value>(*c, "api/parts");
        if (!parts) return WorkshopLoaded{failure(std::move(parts).error())};
        auto prepare = api::get_json<json::Value>(*c, "api/vehicle-checks/prepare?date=" + day.to_string());
        if (!prepare) return WorkshopLoaded{failure(std::move(prepare).error())};
        const Date from = add_days(day, -30).value_or(day);
        auto consumption = api::get_json<json::Value>(
            *c, "api/vehicle-checks/consumption?from=" + from.to_string() + "&to=" + day.to_string());
        if (!consumption) return WorkshopLoaded{failure(std::move(consumption).error())};
        return WorkshopLoaded{WorkshopData{std::move(*orders), std::move(*due), std::move(*parts), std::move(*prepare),
                                           std::move(*consumption)}};
    });
}

Task task_load_settings_data(Client c) {
    return job("task_load_settings_data", [c = std::move(c)]() -> Message {
        auto categories = get_list<VehicleCategory>(*c, "vehicle-categories");
        if (!categories) return SettingsDataLoaded{failure(std::move(categories).error())};
        auto users = get_list<UserDto>(*c, "users");
        if (!users) return SettingsDataLoaded{failure(std::move(users).error())};
        auto accounts = api::get_json<json::Value>(*c, "api/driver-accounts");
        if (!accounts) return SettingsDataLoaded{failure(std::move(accounts).error())};
        auto app_settings = api::get_json<DriverAppSettings>(*c, "api/driver-accounts/settings");
        if (!app_settings) return SettingsDataLoaded{failure(std::move(app_settings).error())};
        auto establishments = get_list<Establishment>(*c, "establishments");
        if (!establishments) return SettingsDataLoaded{failure(std::move(establishments).error())};
        return SettingsDataLoaded{SettingsData{std::move(*establishments), std::move(*categories), std::move(*users),
                                               std::move(*accounts), std::move(*app_settings)}};
    });
}

}  // namespace melvora::app
