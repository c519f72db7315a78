#pragma once
/// Staff replies: issued driver credentials, the drivers' app settings and the drivers' portal
/// accounts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "json/codec.hpp"
#include "util/dates.hpp"
#include "util/secret.hpp"
#include "util/uuid.hpp"

namespace melvora {

/// The credentials of a driver account just created or reset. Written back (for the welcome
/// sheets) with the same keys; an absent `expiresOn` is written as today's local date.
struct DriverCredentialsDto {
    Uuid userId;
    Uuid driverId;
    std::string fullName;
    std::string username;
    SecretText password;
    std::optional<Date> expiresOn;

    static constexpr std::string_view json_name = "DriverCredentialsDto";
    template <class S = DriverCredentialsDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("userId", &S::userId),
            json::field("driverId", &S::driverId),
            json::field("fullName", &S::fullName),
            json::field("username", &S::username),
            json::field("password", &S::password),
            json::field<json::DateTodayWhenAbsent>("expiresOn", &S::expiresOn),
        };
    }
    [[nodiscard]] static json::Result<DriverCredentialsDto> from_json(json::Reader& r);
    /// The temporary password is a secret: wiped wherever the record goes, its reply wiped once
    /// read, and every copy the reading leaves.
    void wipe_secrets() { password.wipe(); }
    friend bool operator==(const DriverCredentialsDto&, const DriverCredentialsDto&) = default;
};

/// What drivers may do themselves on their pages and in the mobile app; saved with the same keys.
struct DriverAppSettings {
    std::int32_t id = 0;
    std::optional<std::int32_t> planningDaysAhead;
    bool counters = false;
    bool leaveRequests = false;
    bool leaveBalance = false;
    bool exchanges = false;
    bool availabilities = false;
    bool incidents = false;
    bool vehicleReports = false;
    bool vehicleChecks = false;
    bool validities = false;
    bool roadSheet = false;
    bool payroll = false;
    std::optional<std::string> helpContact;
    std::optional<std::string> varonquelleCode;

    static constexpr std::string_view json_name = "DriverAppSettings";
    template <class S = DriverAppSettings>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("id", &S::id),
            json::field("planningDaysAhead", &S::planningDaysAhead),
            json::field("counters", &S::counters),
            json::field("leaveRequests", &S::leaveRequests),
            json::field("leaveBalance", &S::leaveBalance),
            json::field("exchanges", &S::exchanges),
            json::field("availabilities", &S::availabilities),
            json::field("incidents", &S::incidents),
            json::field("vehicleReports", &S::vehicleReports),
            json::field("vehicleChecks", &S::vehicleChecks),
            json::field("validities", &S::validities),
            json::field("roadSheet", &S::roadSheet),
            json::field("payroll", &S::payroll),
            json::field("helpContact", &S::helpContact),
            json::field("varonquelleCode", &S::varonquelleCode),
        };
    }
    [[nodiscard]] static json::Result<DriverAppSettings> from_json(json::Reader& r);
    friend bool operator==(const DriverAppSettings&, const DriverAppSettings&) = default;
};

/// A driver with the state of the driver's portal account. `state` is "Active", "Temporary",
/// "Expired", "Closed" or "None" as the server sends it; `lastLoginAt` is read leniently.
struct DriverAccountDto {
    Uuid driverId;
    std::string fullName;
    std::string employeeNumber;
    bool driverActive = false;
    std::optional<Uuid> userId;
    std::optional<std::string> username;
    std::string state;
    std::optional<Date> temporaryPasswordUntil;
    std::optional<DateTime> lastLoginAt;

    static constexpr std::string_view json_name = "DriverAccountDto";
    template <class S = DriverAccountDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("driverId", &S::driverId),
            json::field("fullName", &S::fullName),
            json::field("employeeNumber", &S::employeeNumber),
            json::field("driverActive", &S::driverActive),
            json::field("userId", &S::userId),
            json::field("username", &S::username),
            json::field("state", &S::state),
            json::field("temporaryPasswordUntil", &S::temporaryPasswordUntil),
            json::field<json::LenientDateTime>("lastLoginAt", &S::lastLoginAt),
        };
    }
    [[nodiscard]] static json::Result<DriverAccountDto> from_json(json::Reader& r);
    friend bool operator==(const DriverAccountDto&, const DriverAccountDto&) = default;
};

}  // namespace melvora

MELVORA_JSON_EXTERN(melvora::DriverCredentialsDto)
MELVORA_JSON_EXTERN(melvora::DriverAppSettings)
MELVORA_JSON_EXTERN(melvora::DriverAccountDto)
