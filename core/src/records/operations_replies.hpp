#pragma once
/// Replies of the operations loads and runs: due-date alerts, messages to drivers, the report of
/// services not produced, the monthly subcontracting statement, vehicle checks, the automatic
/// assignments of the day and the regular billing run.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/codec.hpp"
#include "records/commerce.hpp"
#include "records/day_ops.hpp"
#include "records/workshop.hpp"
#include "util/dates.hpp"
#include "util/uuid.hpp"

namespace melvora {

/// A due date the control station shows: what falls due, for which record, and the days left (negative once passed).
struct AlertDto {
    std::string category;
    Uuid subjectId;
    std::string subject;
    std::string item;
    std::optional<Date> due;
    std::int32_t daysLeft = 0;

    static constexpr std::string_view json_name = "AlertDto";
    template <class S = AlertDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("category", &S::category),
            json::field("subjectId", &S::subjectId),
            json::field("subject", &S::subject),
            json::field("item", &S::item),
            json::field("due", &S::due),
            json::field("daysLeft", &S::daysLeft),
        };
    }
    [[nodiscard]] static json::Result<AlertDto> from_json(json::Reader& r);
    friend bool operator==(const AlertDto&, const AlertDto&) = default;
};

/// Kind of a message's `createdAt`: RFC 3339, also with spaces before the offset or after the
/// text and an offset written without its colon; null gives none.
struct MessageInstant {
    static bool read(json::Reader& r, std::optional<DateTime>& out);
    static void write(json::Writer& w, const std::optional<DateTime>& v);
};

/// A message sent to drivers, with who has read it so far.
struct DriverMessageDto {
    Uuid id;
    std::optional<DateTime> createdAt;
    std::string author;
    std::string title;
    std::string body;
    bool important = false;
    std::vector<Uuid> driverIds;
    std::optional<Date> visibleUntil;
    std::int32_t recipients = 0;
    std::vector<std::string> readBy;
    std::vector<std::string> notReadBy;

    static constexpr std::string_view json_name = "DriverMessageDto";
    template <class S = DriverMessageDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("id", &S::id),
            json::field<MessageInstant>("createdAt", &S::createdAt),
            json::field("author", &S::author),
            json::field("title", &S::title),
            json::field("body", &S::body),
            json::field("important", &S::important),
            json::field("driverIds", &S::driverIds),
            json::field("visibleUntil", &S::visibleUntil),
            json::field("recipients", &S::recipients),
            json::field("readBy", &S::readBy),
            json::field("notReadBy", &S::notReadBy),
        };
    }
    [[nodiscard]] static json::Result<DriverMessageDto> from_json(json::Reader& r);
    friend bool operator==(const DriverMessageDto&, const DriverMessageDto&) = default;
};

/// The services not produced over a period, with the server's counts.
struct UnproducedReportDto {
    std::optional<Date> from;
    std::optional<Date> to;
    std::int32_t totalCount = 0;
    std::int32_t billableCount = 0;
    std::int32_t paidCount = 0;
    std::vector<UnproducedItemDto> items;

    static constexpr std::string_view json_name = "UnproducedReportDto";
    template <class S = UnproducedReportDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("from", &S::from),
            json::field("to", &S::to),
            json::field("totalCount", &S::totalCount),
            json::field("billableCount", &S::billableCount),
            json::field("paidCount", &S::paidCount),
            json::field("items", &S::items),
        };
    }
    [[nodiscard]] static json::Result<UnproducedReportDto> from_json(json::Reader& r);
    friend bool operator==(const UnproducedReportDto&, const UnproducedReportDto&) = default;
};

/// The subcontracting statement of one month: one total per subcontractor.
struct SubcontractingDto {
    std::int32_t year = 0;
    std::int32_t month = 0;
    std::vector<SubcontractTotalDto> totals;

    static constexpr std::string_view json_name = "SubcontractingDto";
    template <class S = SubcontractingDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("year", &S::year),
            json::field("month", &S::month),
            json::field("totals", &S::totals),
        };
    }
    [[nodiscard]] static json::Result<SubcontractingDto> from_json(json::Reader& r);
    friend bool operator==(const SubcontractingDto&, const SubcontractingDto&) = default;
};

/// One vehicle check made by a driver. `kind` "Return" is the check at the end of service.
struct VehicleCheckDto {
    Uuid id;
    Uuid vehicleId;
    std::string vehicle;
    std::optional<std::string> driver;
    std::optional<Date> date;
    std::string kind;
    std::vector<CheckDefectDto> defects;
    std::optional<std::int32_t> odometer;
    std::optional<double> energy;
    std::string unit;
    std::optional<std::string> comment;

    static constexpr std::string_view json_name = "VehicleCheckDto";
    template <class S = VehicleCheckDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("id", &S::id),
            json::field("vehicleId", &S::vehicleId),
            json::field("vehicle", &S::vehicle),
            json::field("driver", &S::driver),
            json::field("date", &S::date),
            json::field("kind", &S::kind),
            json::field("defects", &S::defects),
            json::field("odometer", &S::odometer),
            json::field("energy", &S::energy),
            json::field("unit", &S::unit),
            json::field("comment", &S::comment),
        };
    }
    [[nodiscard]] static json::Result<VehicleCheckDto> from_json(json::Reader& r);
    friend bool operator==(const VehicleCheckDto&, const VehicleCheckDto&) = default;
};

/// The outcome of the automatic assignment of drivers to the day's items.
struct DriverAutoAssignDto {
    std::string message;
    std::int32_t assigned = 0;
    std::int32_t remaining = 0;

    static constexpr std::string_view json_name = "DriverAutoAssignDto";
    template <class S = DriverAutoAssignDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("message", &S::message),
            json::field("assigned", &S::assigned),
            json::field("remaining", &S::remaining),
        };
    }
    [[nodiscard]] static json::Result<DriverAutoAssignDto> from_json(json::Reader& r);
    friend bool operator==(const DriverAutoAssignDto&, const DriverAutoAssignDto&) = default;
};

/// The outcome of the automatic assignment of vehicles to the day's items.
struct VehicleAutoAssignDto {
    std::string message;
    std::int32_t assigned = 0;
    std::int32_t remaining = 0;

    static constexpr std::string_view json_name = "VehicleAutoAssignDto";
    template <class S = VehicleAutoAssignDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("message", &S::message),
            json::field("assigned", &S::assigned),
            json::field("remaining", &S::remaining),
        };
    }
    [[nodiscard]] static json::Result<VehicleAutoAssignDto> from_json(json::Reader& r);
    friend bool operator==(const VehicleAutoAssignDto&, const VehicleAutoAssignDto&) = default;
};

/// The report of a regular-services billing run; the total excludes tax.
struct RegularBillingReportDto {
    std::int32_t invoices = 0;
    std::int32_t services = 0;
    double totalExclTax = 0.0;
    std::vector<std::string> warnings;

    static constexpr std::string_view json_name = "RegularBillingReportDto";
    template <class S = RegularBillingReportDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("invoices", &S::invoices),
            json::field("services", &S::services),
            json::field("totalExclTax", &S::totalExclTax),
            json::field("warnings", &S::warnings),
        };
    }
    [[nodiscard]] static json::Result<RegularBillingReportDto> from_json(json::Reader& r);
    friend bool operator==(const RegularBillingReportDto&, const RegularBillingReportDto&) = default;
};

}  // namespace melvora

MELVORA_JSON_EXTERN(melvora::AlertDto)
MELVORA_JSON_EXTERN(melvora::DriverMessageDto)
MELVORA_JSON_EXTERN(melvora::UnproducedReportDto)
MELVORA_JSON_EXTERN(melvora::SubcontractingDto)
MELVORA_JSON_EXTERN(melvora::VehicleCheckDto)
MELVORA_JSON_EXTERN(melvora::DriverAutoAssignDto)
MELVORA_JSON_EXTERN(melvora::VehicleAutoAssignDto)
MELVORA_JSON_EXTERN(melvora::RegularBillingReportDto)
