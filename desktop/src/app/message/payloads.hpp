#pragma once
/// Types carried by the messages: the records of the core, the shell enumerations, the few
/// records only the application reads, and the bundles of the loaders that chain requests.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "api/api_error.hpp"
#include "updater/update_outcome.hpp"
#include "api/endpoints/accounts.hpp"
#include "api/endpoints/network.hpp"
#include "api/endpoints/offer.hpp"
#include "api/endpoints/operations.hpp"
#include "api/endpoints/payroll.hpp"
#include "api/endpoints/scheduling.hpp"
#include "api/endpoints/staff.hpp"
#include "api/endpoints/workshop.hpp"
#include "app/message/notifications.hpp"
#include "app/message/session_records.hpp"
#include "app/message/shell_types.hpp"
#include "json/value.hpp"
#include "records/audit.hpp"
#include "records/commerce.hpp"
#include "records/crew.hpp"
#include "records/day_ops.hpp"
#include "records/fleet.hpp"
#include "records/live.hpp"
#include "records/network.hpp"
#include "records/network_replies.hpp"
#include "records/network_tools.hpp"
#include "records/offer_compare.hpp"
#include "records/operations_replies.hpp"
#include "records/operating_day.hpp"
#include "records/regular_services.hpp"
#include "records/scheduling.hpp"
#include "records/scheduling_replies.hpp"
#include "records/staff.hpp"
#include "records/timetable.hpp"
#include "records/timetable_master.hpp"
#include "records/work_order_parts.hpp"
#include "records/workshop.hpp"
#include "settings/server_control.hpp"
#include "ui/core/event.hpp"
#include "util/dates.hpp"
#include "util/uuid.hpp"

namespace melvora::app {

/// The question a loaded result answers; a result whose key no longer matches the current
/// selection is stale and dropped.
struct LoadKey {
    std::optional<Uuid> network;
    std::optional<Date> day;
    std::optional<Uuid> line;
    std::optional<Uuid> pattern;
    friend bool operator==(const LoadKey&, const LoadKey&) = default;
};

/// The subcontractors with the monthly statement (empty when only the list was loaded).
struct SubcontractorsAndStatement {
    std::vector<Subcontractor> subcontractors;
    /// None when not read (the partners alone) or when its read failed: the one shown stays.
    std::optional<SubcontractingDto> statement;
};

/// The pre-payroll of the month and of the year, the leave balances and the allowance rules.
/// The later parts keep their own failure: a part that failed has nothing to show or save.
struct PayrollData {
    PayrollDto month;
    api::ApiResult<PayrollDto> year;
    api::ApiResult<LeaveBalancesDto> leave_balances;
    api::ApiResult<AllowanceRulesDto> allowance_rules;
};

/// A file fetched from the server or built by the update step.
struct DownloadedFile {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

/// The label of a deletion and the trips it removed (kept for undo).
/// The trips as the server sent them before a delete (kept verbatim for their restore).
struct DeletedTrips {
    std::string label;
    std::vector<json::RawValue> trips;
};

/// Trips shifted: undone by shifting them back.
struct UndoShift {
    std::vector<Uuid> trip_ids;
    std::int32_t shift_seconds = 0;
    std::string label;
};
/// Trips deleted: undone by restoring the copies the server sent.
struct UndoDeleted {
    std::vector<json::RawValue> trips;
    std::string label;
};
/// Trips created: undone by deleting them.
struct UndoCreated {
    std::vector<Uuid> trip_ids;
    std::string label;
};
/// The times of one trip before a change.
struct TripTimes {
    Uuid id;
    std::vector<std::int32_t> arrivals;
    std::vector<std::int32_t> departures;
    /// Its code then, to name it once it is gone from the graph.
    std::string code{};
};
/// Trip times rewritten: undone by putting the previous times back, the trips' other fields as
/// they are when the undo runs (`bodies`, built then).
struct UndoTimes {
    std::vector<TripTimes> trips;
    std::string label;
    std::vector<std::pair<Uuid, TripInput>> bodies;
};
using UndoEntry = std::variant<UndoShift, UndoDeleted, UndoCreated, UndoTimes>;

/// How the self-update ended.
using UpdateOutcome = updater::UpdateOutcome;

}  // namespace melvora::app
