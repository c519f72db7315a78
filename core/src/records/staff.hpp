#pragma once
/// Records of staff: drivers, user accounts, working-time and leave rules, leave and duty-swap
/// requests, rosters with their cells, members, issues and day entries, leave balances and payroll
/// lines.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "api/request.hpp"
#include "json/codec.hpp"
#include "util/dates.hpp"
#include "util/uuid.hpp"

namespace melvora {

/// One driver on the operator's staff; absent `active` reads as outside the active workforce.
struct Driver {
    Uuid id;
    std::optional<Uuid> establishmentId;
    std::string employeeNumber;
    std::string lastName;
    std::string firstName;
    std::optional<std::string> phone;
    std::optional<std::string> email;
    std::optional<Date> hireDate;
    bool active = false;
    std::optional<Uuid> defaultVehicleId;
    std::optional<std::string> licenceNumber;
    std::optional<Date> licenceExpiry;
    std::optional<Date> fcoExpiry;
    std::optional<std::string> driverCardNumber;
    std::optional<Date> driverCardExpiry;
    std::optional<std::string> notes;

    static constexpr std::string_view json_name = "Driver";
    template <class S = Driver>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("id", &S::id),
            json::field("establishmentId", &S::establishmentId),
            json::field("employeeNumber", &S::employeeNumber),
            json::field("lastName", &S::lastName),
            json::field("firstName", &S::firstName),
            json::field("phone", &S::phone),
            json::field("email", &S::email),
            json::field("hireDate", &S::hireDate),
            json::field("active", &S::active),
            json::field("defaultVehicleId", &S::defaultVehicleId),
            json::field("licenceNumber", &S::licenceNumber),
            json::field("licenceExpiry", &S::licenceExpiry),
            json::field("fcoExpiry", &S::fcoExpiry),
            json::field("driverCardNumber", &S::driverCardNumber),
            json::field("driverCardExpiry", &S::driverCardExpiry),
            json::field("notes", &S::notes),
        };
    }
    [[nodiscard]] static json::Result<Driver> from_json(json::Reader& r);
    /// The record as a request body.
    [[nodiscard]] static api::Request to_json(api::Request req, const Driver& body);
    friend bool operator==(const Driver&, const Driver&) = default;
};

/// A login account. `role` holds a `UserRole` name as sent; the two instants are read leniently.
struct UserDto {
    Uuid id;
    std::string username;
    std::string displayName;
    std::string role;
    bool active = false;
    std::optional<Date> expiresOn;
    std::optional<DateTime> createdAt;
    std::optional<DateTime> lastLoginAt;
    std::optional<std::vector<std::string>> modules;
    std::optional<std::vector<std::string>> readOnlyModules;
    std::optional<Uuid> driverId;
    bool mustChangePassword = false;
    std::optional<Date> temporaryPasswordUntil;

    static constexpr std::string_view json_name = "UserDto";
    template <class S = UserDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("id", &S::id),
            json::field("username", &S::username),
            json::field("displayName", &S::displayName),
            json::field("role", &S::role),
            json::field("active", &S::active),
            json::field("expiresOn", &S::expiresOn),
            json::field<json::LenientDateTime>("createdAt", &S::createdAt),
            json::field<json::LenientDateTime>("lastLoginAt", &S::lastLoginAt),
            json::field("modules", &S::modules),
            json::field("readOnlyModules", &S::readOnlyModules),
            json::field("driverId", &S::driverId),
            json::field("mustChangePassword", &S::mustChangePassword),
            json::field("temporaryPasswordUntil", &S::temporaryPasswordUntil),
        };
    }
    [[nodiscard]] static json::Result<UserDto> from_json(json::Reader& r);
    friend bool operator==(const UserDto&, const UserDto&) = default;
};

/// Working-time limits of drivers; durations in seconds.
struct WorkRulesDto {
    std::int32_t maxAmplitude = 0;
    std::int32_t maxWork = 0;
    std::int32_t maxContinuousDriving = 0;
    std::int32_t minBreak = 0;
    std::int32_t breakRequiredAfter = 0;
    std::int32_t signOn = 0;
    std::int32_t signOff = 0;
    std::int32_t minSplit = 0;
    std::int32_t minDailyRest = 0;
    std::int32_t maxConsecutiveDays = 0;
    std::int32_t maxWeekWork = 0;
    std::int32_t fortnightBase = 0;

    static constexpr std::string_view json_name = "WorkRulesDto";
    template <class S = WorkRulesDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("maxAmplitude", &S::maxAmplitude),
            json::field("maxWork", &S::maxWork),
            json::field("maxContinuousDriving", &S::maxContinuousDriving),
            json::field("minBreak", &S::minBreak),
            json::field("breakRequiredAfter", &S::breakRequiredAfter),
            json::field("signOn", &S::signOn),
            json::field("signOff", &S::signOff),
            json::field("minSplit", &S::minSplit),
            json::field("minDailyRest", &S::minDailyRest),
            json::field("maxConsecutiveDays", &S::maxConsecutiveDays),
            json::field("maxWeekWork", &S::maxWeekWork),
            json::field("fortnightBase", &S::fortnightBase),
        };
    }
    [[nodiscard]] static json::Result<WorkRulesDto> from_json(json::Reader& r);
    friend bool operator==(const WorkRulesDto&, const WorkRulesDto&) = default;
};

/// Rules for counting paid leave; `entitlement` in days.
struct LeaveRulesDto {
    std::int32_t startMonth = 0;
    double entitlement = 0.0;
    bool countSaturdays = false;

    static constexpr std::string_view json_name = "LeaveRulesDto";
    template <class S = LeaveRulesDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("startMonth", &S::startMonth),
            json::field("entitlement", &S::entitlement),
            json::field("countSaturdays", &S::countSaturdays),
        };
    }
    [[nodiscard]] static json::Result<LeaveRulesDto> from_json(json::Reader& r);
    friend bool operator==(const LeaveRulesDto&, const LeaveRulesDto&) = default;
};

/// A driver's request for leave. `kind` holds an `UnavailabilityKind` name and `status` a
/// `RequestStatus` name, both as sent.
struct LeaveRequestDto {
    Uuid id;
    Uuid driverId;
    std::string driver;
    std::string kind;
    std::optional<Date> startDate;
    std::optional<Date> endDate;
    std::optional<std::string> comment;
    std::string status;
    std::optional<std::string> answer;
    std::optional<DateTime> createdAt;
    std::optional<std::int32_t> leaveDays;
    std::optional<double> balanceAfter;

    static constexpr std::string_view json_name = "LeaveRequestDto";
    template <class S = LeaveRequestDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("id", &S::id),
            json::field("driverId", &S::driverId),
            json::field("driver", &S::driver),
            json::field("kind", &S::kind),
            json::field("startDate", &S::startDate),
            json::field("endDate", &S::endDate),
            json::field("comment", &S::comment),
            json::field("status", &S::status),
            json::field("answer", &S::answer),
            json::field("createdAt", &S::createdAt),
            json::field("leaveDays", &S::leaveDays),
            json::field("balanceAfter", &S::balanceAfter),
        };
    }
    [[nodiscard]] static json::Result<LeaveRequestDto> from_json(json::Reader& r);
    friend bool operator==(const LeaveRequestDto&, const LeaveRequestDto&) = default;
};

/// A driver's request to swap duties with a colleague on one date; no `colleagueDuty` means the
/// colleague is off that day.
struct DutyExchangeDto {
    Uuid id;
    std::optional<Date> date;
    Uuid requesterId;
    std::string requester;
    std::string requesterDuty;
    Uuid colleagueId;
    std::string colleague;
    std::optional<std::string> colleagueDuty;
    std::string status;
    std::optional<std::string> comment;
    std::optional<std::string> colleagueAnswer;
    std::optional<std::string> answer;

    static constexpr std::string_view json_name = "DutyExchangeDto";
    template <class S = DutyExchangeDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("id", &S::id),
            json::field("date", &S::date),
            json::field("requesterId", &S::requesterId),
            json::field("requester", &S::requester),
            json::field("requesterDuty", &S::requesterDuty),
            json::field("colleagueId", &S::colleagueId),
            json::field("colleague", &S::colleague),
            json::field("colleagueDuty", &S::colleagueDuty),
            json::field("status", &S::status),
            json::field("comment", &S::comment),
            json::field("colleagueAnswer", &S::colleagueAnswer),
            json::field("answer", &S::answer),
        };
    }
    [[nodiscard]] static json::Result<DutyExchangeDto> from_json(json::Reader& r);
    friend bool operator==(const DutyExchangeDto&, const DutyExchangeDto&) = default;
};

/// One cell of a roster grid: a duty, or a rest day.
struct RosterCellDto {
    std::optional<Uuid> dutyId;
    bool rest = false;

    static constexpr std::string_view json_name = "RosterCellDto";
    template <class S = RosterCellDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("dutyId", &S::dutyId),
            json::field("rest", &S::rest),
        };
    }
    [[nodiscard]] static json::Result<RosterCellDto> from_json(json::Reader& r);
    friend bool operator==(const RosterCellDto&, const RosterCellDto&) = default;
};

/// One driver following a roster's cycle from `startWeek` (counted from 0).
struct RosterMemberDto {
    Uuid driverId;
    std::int32_t startWeek = 0;
    std::optional<std::string> driverName;

    static constexpr std::string_view json_name = "RosterMemberDto";
    template <class S = RosterMemberDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("driverId", &S::driverId),
            json::field("startWeek", &S::startWeek),
            json::field("driverName", &S::driverName),
        };
    }
    [[nodiscard]] static json::Result<RosterMemberDto> from_json(json::Reader& r);
    friend bool operator==(const RosterMemberDto&, const RosterMemberDto&) = default;
};

/// A problem the server found in a roster grid, tied to the cell of `week` and `day`
/// (0 = Monday). Each reads within one past the ends of the longest grid, so that a cell off the
/// grid stays off it.
struct RosterIssueDto {
    std::int32_t week = 0;
    std::int32_t day = 0;
    std::string severity;
    std::string message;

    static constexpr std::string_view json_name = "RosterIssueDto";
    template <class S = RosterIssueDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("week", &S::week).within(-1, 10000),
            json::field("day", &S::day).within(-1, 7),
            json::field("severity", &S::severity),
            json::field("message", &S::message),
        };
    }
    [[nodiscard]] static json::Result<RosterIssueDto> from_json(json::Reader& r);
    friend bool operator==(const RosterIssueDto&, const RosterIssueDto&) = default;
};

/// A cyclic roster: `weekCount` weeks of seven cells, Monday first (cell of week w, day d at
/// 7 × w + d). The grid draws and grows up to 10 000 weeks (70 000 cells, about a megabyte); a
/// longer count is saved back as sent.
struct RosterDto {
    Uuid id;
    Uuid networkId;
    std::string name;
    std::optional<Date> startDate;
    std::int32_t weekCount = 0;
    std::vector<RosterCellDto> cells;
    std::vector<RosterMemberDto> members;
    std::vector<RosterIssueDto> issues;
    std::vector<std::string> coverage;

    static constexpr std::string_view json_name = "RosterDto";
    template <class S = RosterDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("id", &S::id),
            json::field("networkId", &S::networkId),
            json::field("name", &S::name),
            json::field("startDate", &S::startDate),
            json::field("weekCount", &S::weekCount).within(1, 10000),
            json::field("cells", &S::cells),
            json::field("members", &S::members),
            json::field("issues", &S::issues),
            json::field("coverage", &S::coverage),
        };
    }
    [[nodiscard]] static json::Result<RosterDto> from_json(json::Reader& r);
    friend bool operator==(const RosterDto&, const RosterDto&) = default;
};

/// What one driver of a roster does on one date; times are signed seconds from midnight.
struct RosterDayEntryDto {
    Uuid driverId;
    std::string driverName;
    std::int32_t week = 0;
    std::optional<std::string> dutyCode;
    std::optional<std::int32_t> signOn;
    std::optional<std::int32_t> signOff;
    bool rest = false;

    static constexpr std::string_view json_name = "RosterDayEntryDto";
    template <class S = RosterDayEntryDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("driverId", &S::driverId),
            json::field("driverName", &S::driverName),
            json::field("week", &S::week),
            json::field("dutyCode", &S::dutyCode),
            json::field("signOn", &S::signOn),
            json::field("signOff", &S::signOff),
            json::field("rest", &S::rest),
        };
    }
    [[nodiscard]] static json::Result<RosterDayEntryDto> from_json(json::Reader& r);
    friend bool operator==(const RosterDayEntryDto&, const RosterDayEntryDto&) = default;
};

/// One driver's leave balance for a period, in days.
struct LeaveLineDto {
    Uuid driverId;
    std::string driver;
    std::string employeeNumber;
    std::optional<double> ownEntitled;
    double entitled = 0.0;
    double carriedOver = 0.0;
    std::int32_t taken = 0;
    std::int32_t planned = 0;
    std::int32_t pending = 0;
    double balance = 0.0;

    static constexpr std::string_view json_name = "LeaveLineDto";
    template <class S = LeaveLineDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("driverId", &S::driverId),
            json::field("driver", &S::driver),
            json::field("employeeNumber", &S::employeeNumber),
            json::field("ownEntitled", &S::ownEntitled),
            json::field("entitled", &S::entitled),
            json::field("carriedOver", &S::carriedOver),
            json::field("taken", &S::taken),
            json::field("planned", &S::planned),
            json::field("pending", &S::pending),
            json::field("balance", &S::balance),
        };
    }
    [[nodiscard]] static json::Result<LeaveLineDto> from_json(json::Reader& r);
    friend bool operator==(const LeaveLineDto&, const LeaveLineDto&) = default;
};

/// One driver's pre-payroll figures for a period; durations in seconds, `allowanceAmount` in
/// euros. `absences` counts absences under text keys (a repeated key keeps its later value).
struct PayrollLineDto {
    Uuid driverId;
    std::string driver;
    std::string employeeNumber;
    std::int32_t daysWorked = 0;
    std::int32_t workSeconds = 0;
    std::int32_t overtimeSeconds = 0;
    std::int32_t sundaySeconds = 0;
    std::int32_t holidaySeconds = 0;
    std::int32_t nightSeconds = 0;
    std::int32_t restDays = 0;
    std::map<std::string, std::int32_t> absences;
    std::int32_t meals = 0;
    std::int32_t splitDays = 0;
    std::int32_t amplitudeSeconds = 0;
    std::int32_t amplitudeCompensationSeconds = 0;
    std::int32_t majorationSeconds = 0;
    double allowanceAmount = 0.0;
    std::int32_t actualDeltaSeconds = 0;
    std::int32_t sundayDays = 0;
    std::int32_t holidayDays = 0;

    static constexpr std::string_view json_name = "PayrollLineDto";
    template <class S = PayrollLineDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("driverId", &S::driverId),
            json::field("driver", &S::driver),
            json::field("employeeNumber", &S::employeeNumber),
            json::field("daysWorked", &S::daysWorked),
            json::field("workSeconds", &S::workSeconds),
            json::field("overtimeSeconds", &S::overtimeSeconds),
            json::field("sundaySeconds", &S::sundaySeconds),
            json::field("holidaySeconds", &S::holidaySeconds),
            json::field("nightSeconds", &S::nightSeconds),
            json::field("restDays", &S::restDays),
            json::field("absences", &S::absences),
            json::field("meals", &S::meals),
            json::field("splitDays", &S::splitDays),
            json::field("amplitudeSeconds", &S::amplitudeSeconds),
            json::field("amplitudeCompensationSeconds", &S::amplitudeCompensationSeconds),
            json::field("majorationSeconds", &S::majorationSeconds),
            json::field("allowanceAmount", &S::allowanceAmount),
            json::field("actualDeltaSeconds", &S::actualDeltaSeconds),
            json::field("sundayDays", &S::sundayDays),
            json::field("holidayDays", &S::holidayDays),
        };
    }
    [[nodiscard]] static json::Result<PayrollLineDto> from_json(json::Reader& r);
    friend bool operator==(const PayrollLineDto&, const PayrollLineDto&) = default;
};

}  // namespace melvora

MELVORA_JSON_EXTERN(melvora::Driver)
MELVORA_JSON_EXTERN(melvora::UserDto)
MELVORA_JSON_EXTERN(melvora::WorkRulesDto)
MELVORA_JSON_EXTERN(melvora::LeaveRulesDto)
MELVORA_JSON_EXTERN(melvora::LeaveRequestDto)
MELVORA_JSON_EXTERN(melvora::DutyExchangeDto)
MELVORA_JSON_EXTERN(melvora::RosterCellDto)
MELVORA_JSON_EXTERN(melvora::RosterMemberDto)
MELVORA_JSON_EXTERN(melvora::RosterIssueDto)
MELVORA_JSON_EXTERN(melvora::RosterDto)
MELVORA_JSON_EXTERN(melvora::RosterDayEntryDto)
MELVORA_JSON_EXTERN(melvora::LeaveLineDto)
MELVORA_JSON_EXTERN(melvora::PayrollLineDto)
