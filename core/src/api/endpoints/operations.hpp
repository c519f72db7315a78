/*
 * Describes the data the client exchanges with the server about one operating day, and the calls
 * that carry it. Each record pairs its JSON keys with its members once, in json_fields, and that
 * table is what ties member names to the wire. Four of the records are replies and declare
 * from_json, while SegmentOverrideInput is a request body and declares to_json instead. The calls
 * take an ApiClient and return an ApiResult, so a failure comes back as a value the caller must
 * look at. The macro lines at the end name the same records again, so a new record has to be added
 * there too.
 */
#pragma once
/// Endpoints of the operating day: adapted transport plans, the day plan, segment day
/// overrides, replacement candidates and realised hours, with their bodies and replies.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "api/api_client.hpp"
#include "api/api_error.hpp"
#include "json/codec.hpp"
#include "records/day_ops.hpp"
#include "records/operating_day.hpp"
#include "util/dates.hpp"
#include "util/uuid.hpp"

namespace melvora {

/// The server's report of an adapted transport plan applied to a day or reverted.
struct PtaApplyResultDto {
    // Empty is a state of its own here, so code that shows or compares the day has to test it
    // before reading the value.
    std::optional<Date> date;
    std::string planName;
    // The three counts start at zero and are separate totals from the server; nothing here adds
    // them up or checks them against each other.
    std::int32_t cancelledDuties = 0;
    std::int32_t cancelledBlocks = 0;
    std::int32_t cancelledSegments = 0;
    std::string message;

    static constexpr std::string_view json_name = "PtaApplyResultDto";
    // S defaults to the record itself, so json_fields() can be called without an argument. Because
    // the body depends on S, the member pointers are resolved when the function is used, at which
    // point the class is complete.
    template <class S = PtaApplyResultDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("date", &S::date),
            json::field("planName", &S::planName),
            json::field("cancelledDuties", &S::cancelledDuties),
            json::field("cancelledBlocks", &S::cancelledBlocks),
            json::field("cancelledSegments", &S::cancelledSegments),
            json::field("message", &S::message),
        };
    }
    [[nodiscard]] static json::Result<PtaApplyResultDto> from_json(json::Reader& r);
    // Compares member by member in declaration order, so a member added later takes part by
    // itself, provided its type has an equality operator.
    friend bool operator==(const PtaApplyResultDto&, const PtaApplyResultDto&) = default;
};

/// One row of the day's realised hours; times of day and work in seconds.
struct ActualRowDto {
    Uuid itemId;
    Uuid driverId;
    std::string driver;
    std::string code;
    std::string label;
    // Counted from midnight, so 08:30 is 8 * 3600 + 30 * 60 = 30600.
    std::int32_t plannedStart = 0;
    std::int32_t plannedEnd = 0;
    // Carried as its own number; it is not derived here from plannedStart and plannedEnd, so do
    // not assume it equals their difference.
    std::int32_t plannedWork = 0;
    // Optional because 0 is a real time, midnight: an empty value and 0 mean different things, and
    // a test must use has_value() rather than compare with 0.
    std::optional<std::int32_t> actualStart;
    std::optional<std::int32_t> actualEnd;
    std::optional<std::string> reason;
    std::optional<std::string> signaled;

    static constexpr std::string_view json_name = "ActualRowDto";
    template <class S = ActualRowDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("itemId", &S::itemId),
            json::field("driverId", &S::driverId),
            json::field("driver", &S::driver),
            json::field("code", &S::code),
            json::field("label", &S::label),
            json::field("plannedStart", &S::plannedStart),
            json::field("plannedEnd", &S::plannedEnd),
            json::field("plannedWork", &S::plannedWork),
            json::field("actualStart", &S::actualStart),
            json::field("actualEnd", &S::actualEnd),
            json::field("reason", &S::reason),
            json::field("signaled", &S::signaled),
        };
    }
    [[nodiscard]] static json::Result<ActualRowDto> from_json(json::Reader& r);
    friend bool operator==(const ActualRowDto&, const ActualRowDto&) = default;
};

/// The day board of one operating day.
struct DayPlanDto {
    std::optional<Date> date;
    std::vector<CirculationDto> circulations;
    std::vector<PlanResourceDto> drivers;
    std::vector<PlanResourceDto> vehicles;
    std::vector<ConflictDto> conflicts;
    // An empty optional and a present but empty list are distinct states, and operator== treats
    // them as unequal. Check the optional before looping over the list; the same goes for
    // subcontractors.
    std::optional<std::vector<std::string>> volunteers;
    std::optional<std::vector<PlanResourceDto>> subcontractors;
    std::optional<OperationalDayNoteDto> dayNote;

    static constexpr std::string_view json_name = "DayPlanDto";
    template <class S = DayPlanDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("date", &S::date),
            json::field("circulations", &S::circulations),
            json::field("drivers", &S::drivers),
            json::field("vehicles", &S::vehicles),
            json::field("conflicts", &S::conflicts),
            json::field("volunteers", &S::volunteers),
            json::field("subcontractors", &S::subcontractors),
            json::field("dayNote", &S::dayNote),
        };
    }
    [[nodiscard]] static json::Result<DayPlanDto> from_json(json::Reader& r);
    friend bool operator==(const DayPlanDto&, const DayPlanDto&) = default;
};

/// Body of a segment's override for one day: every key written, absent values as null.
/// `cancellationReason` holds a `CancellationReason` name ("None" when no reason applies).
struct SegmentOverrideInput {
    // Since absent values go out as null, a body built to change one thing still carries all nine
    // keys. Setting just the notes also sends a null driverId and vehicleId, so fill in whatever
    // is meant to stay.
    std::optional<Uuid> driverId;
    std::optional<Uuid> vehicleId;
    bool cancelled = false;
    std::optional<std::string> notes;
    std::optional<Uuid> subcontractorId;
    // Empty and 0.0 differ: the first is written as null, the second as a price of zero.
    std::optional<double> subcontractPrice;
    // A plain string, so the compiler cannot catch a misspelt reason. The default keeps the key
    // filled with a name even when the caller sets nothing.
    std::string cancellationReason = "None";
    bool billableIfCancelled = false;
    bool paidIfCancelled = false;

    static constexpr std::string_view json_name = "SegmentOverrideInput";
    template <class S = SegmentOverrideInput>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("driverId", &S::driverId),
            json::field("vehicleId", &S::vehicleId),
            json::field("cancelled", &S::cancelled),
            json::field("notes", &S::notes),
            json::field("subcontractorId", &S::subcontractorId),
            json::field("subcontractPrice", &S::subcontractPrice),
            json::field("cancellationReason", &S::cancellationReason),
            json::field("billableIfCancelled", &S::billableIfCancelled),
            json::field("paidIfCancelled", &S::paidIfCancelled),
        };
    }
    // Takes the request by value and returns it, so callers must go on with the returned request,
    // not the one they passed in.
    [[nodiscard]] static api::Request to_json(api::Request req, const SegmentOverrideInput& body);
    friend bool operator==(const SegmentOverrideInput&, const SegmentOverrideInput&) = default;
};

/// A driver who could take a planned segment on a day.
struct ReplacementDto {
    Uuid driverId;
    std::string driver;
    bool volunteer = false;
    std::string detail;
    // A list of its own beside detail, so one candidate can carry several problems or none.
    std::vector<std::string> problems;

    static constexpr std::string_view json_name = "ReplacementDto";
    template <class S = ReplacementDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("driverId", &S::driverId),
            json::field("driver", &S::driver),
            json::field("volunteer", &S::volunteer),
            json::field("detail", &S::detail),
            json::field("problems", &S::problems),
        };
    }
    [[nodiscard]] static json::Result<ReplacementDto> from_json(json::Reader& r);
    friend bool operator==(const ReplacementDto&, const ReplacementDto&) = default;
};

}  // namespace melvora

namespace melvora::api {

/// POST without a body to the path (`pta_apply_path` or `pta_revert_path`).
[[nodiscard]] ApiResult<PtaApplyResultDto> api_post_pta(const ApiClient& client, std::string_view path);
/// GET "api/planning/{}".
[[nodiscard]] ApiResult<DayPlanDto> api_get_day_plan(const ApiClient& client, const Date& day);
/// PUT "api/planning/{}/segments/{}"; the reply is dropped.
[[nodiscard]] ApiResult<void> api_save_segment_override(const ApiClient& client, const Date& day,
                                                        const Uuid& segment_id, const SegmentOverrideInput& input);
/// GET "api/planning/{}/replacements/{}".
[[nodiscard]] ApiResult<std::vector<ReplacementDto>> api_get_replacements(const ApiClient& client, const Date& day,
                                                                          const Uuid& segment_id);

}  // namespace melvora::api

// These lines stand outside both namespaces and therefore spell each type with its full name. In
// the payroll and scheduling sources, every record listed this way has a matching
// MELVORA_JSON_INSTANTIATE line.
MELVORA_JSON_EXTERN(melvora::PtaApplyResultDto)
MELVORA_JSON_EXTERN(melvora::ActualRowDto)
MELVORA_JSON_EXTERN(melvora::DayPlanDto)
MELVORA_JSON_EXTERN(melvora::SegmentOverrideInput)
MELVORA_JSON_EXTERN(melvora::ReplacementDto)
