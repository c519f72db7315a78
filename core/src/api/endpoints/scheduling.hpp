#pragma once
/// Endpoints of scheduling: the duty board, rosters and their day, duty summaries, the vehicle
/// block board, the crew board and the block builds' report.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "api/api_client.hpp"
#include "api/api_error.hpp"
#include "bodies/scheduling_bodies.hpp"
#include "json/codec.hpp"
#include "records/crew.hpp"
#include "records/scheduling.hpp"
#include "records/staff.hpp"
#include "records/timetable_master.hpp"
#include "util/dates.hpp"
#include "util/uuid.hpp"

namespace melvora {

/// The driver-duty board of a network for one day.
struct DutyBoardDto {
    std::optional<Date> date;
    std::optional<Uuid> servicePatternId;
    std::vector<DutyDto> duties;
    std::vector<BlockTripDto> uncovered;
    std::int32_t withoutBlock = 0;
    std::vector<ServicePatternDto> patterns;
    WorkRulesDto rules;

    static constexpr std::string_view json_name = "DutyBoardDto";
    template <class S = DutyBoardDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("date", &S::date),
            json::field("servicePatternId", &S::servicePatternId),
            json::field("duties", &S::duties),
            json::field("uncovered", &S::uncovered),
            json::field("withoutBlock", &S::withoutBlock),
            json::field("patterns", &S::patterns),
            json::field("rules", &S::rules),
        };
    }
    [[nodiscard]] static json::Result<DutyBoardDto> from_json(json::Reader& r);
    friend bool operator==(const DutyBoardDto&, const DutyBoardDto&) = default;
};

/// What a roster gives on one date, one entry per driver.
struct RosterDayDto {
    std::optional<Date> date;
    std::vector<RosterDayEntryDto> entries;

    static constexpr std::string_view json_name = "RosterDayDto";
    template <class S = RosterDayDto>
    static constexpr auto json_fields() {
        return json::Fields{json::field("date", &S::date), json::field("entries", &S::entries)};
    }
    [[nodiscard]] static json::Result<RosterDayDto> from_json(json::Reader& r);
    friend bool operator==(const RosterDayDto&, const RosterDayDto&) = default;
};

/// The server's report of an automatic block build.
struct BlockAutoResultDto {
    std::int32_t blocks = 0;
    std::int32_t trips = 0;
    std::int32_t peakVehicles = 0;
    std::string message;

    static constexpr std::string_view json_name = "BlockAutoResultDto";
    template <class S = BlockAutoResultDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("blocks", &S::blocks),
            json::field("trips", &S::trips),
            json::field("peakVehicles", &S::peakVehicles),
            json::field("message", &S::message),
        };
    }
    [[nodiscard]] static json::Result<BlockAutoResultDto> from_json(json::Reader& r);
    friend bool operator==(const BlockAutoResultDto&, const BlockAutoResultDto&) = default;
};

/// A short summary of one driver duty; `weekdays` holds a `DaySet` text as sent.
struct DutySummaryDto {
    Uuid id;
    std::string code;
    Uuid servicePatternId;
    std::string patternName;
    std::string weekdays;
    std::int32_t signOn = 0;
    std::int32_t signOff = 0;
    std::int32_t workSeconds = 0;

    static constexpr std::string_view json_name = "DutySummaryDto";
    template <class S = DutySummaryDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("id", &S::id),
            json::field("code", &S::code),
            json::field("servicePatternId", &S::servicePatternId),
            json::field("patternName", &S::patternName),
            json::field("weekdays", &S::weekdays),
            json::field("signOn", &S::signOn),
            json::field("signOff", &S::signOff),
            json::field("workSeconds", &S::workSeconds),
        };
    }
    [[nodiscard]] static json::Result<DutySummaryDto> from_json(json::Reader& r);
    friend bool operator==(const DutySummaryDto&, const DutySummaryDto&) = default;
};

/// The vehicle-block board of a network for one day.
struct BlockBoardDto {
    std::optional<Date> date;
    std::vector<VehicleBlockDto> blocks;
    std::vector<BlockTripDto> unassigned;
    std::vector<ServicePatternDto> patterns;
    std::vector<DepotDto> depots;
    std::int32_t minLayoverSeconds = 0;
    std::int32_t peakVehicles = 0;

    static constexpr std::string_view json_name = "BlockBoardDto";
    template <class S = BlockBoardDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("date", &S::date),
            json::field("blocks", &S::blocks),
            json::field("unassigned", &S::unassigned),
            json::field("patterns", &S::patterns),
            json::field("depots", &S::depots),
            json::field("minLayoverSeconds", &S::minLayoverSeconds),
            json::field("peakVehicles", &S::peakVehicles),
        };
    }
    [[nodiscard]] static json::Result<BlockBoardDto> from_json(json::Reader& r);
    friend bool operator==(const BlockBoardDto&, const BlockBoardDto&) = default;
};

/// The crew board of a network: the regimes offered and the trips of the one shown.
struct CrewBoardDto {
    std::optional<Uuid> patternId;
    std::vector<CrewPatternDto> patterns;
    std::vector<CrewTripDto> rows;

    static constexpr std::string_view json_name = "CrewBoardDto";
    template <class S = CrewBoardDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("patternId", &S::patternId),
            json::field("patterns", &S::patterns),
            json::field("rows", &S::rows),
        };
    }
    [[nodiscard]] static json::Result<CrewBoardDto> from_json(json::Reader& r);
    friend bool operator==(const CrewBoardDto&, const CrewBoardDto&) = default;
};

}  // namespace melvora

namespace melvora::api {

/// GET "api/networks/{}/driver-duties?date={}", then "&patternId={}" when a regime is given.
[[nodiscard]] ApiResult<DutyBoardDto> api_get_duty_board(const ApiClient& client, const Uuid& network_id,
                                                         const Date& day, const std::optional<Uuid>& pattern_id);
/// PUT "api/rosters/{}" with an id, POST "api/rosters" without; the roster as stored.
[[nodiscard]] ApiResult<RosterDto> api_save_roster(const ApiClient& client, const RosterInput& roster,
                                                   const std::optional<Uuid>& roster_id);
/// GET "api/rosters/{}/day?date={}".
[[nodiscard]] ApiResult<RosterDayDto> api_get_roster_day(const ApiClient& client, const Uuid& roster_id,
                                                         const Date& day);

/// GET "api/rosters?networkId={}".
[[nodiscard]] ApiResult<std::vector<RosterDto>> api_list_rosters(const ApiClient& client, const Uuid& network_id);
/// GET "api/networks/{}/duty-summaries".
[[nodiscard]] ApiResult<std::vector<DutySummaryDto>> api_list_duty_summaries(const ApiClient& client,
                                                                             const Uuid& network_id);

/// The roster screen's two lists, rosters first.
using RostersData = std::pair<std::vector<RosterDto>, std::vector<DutySummaryDto>>;
/// The rosters, then the duty summaries: both lists or the first failure (a failed roster read
/// sends nothing more). Blocking; the application runs it on a worker.
[[nodiscard]] ApiResult<RostersData> load_rosters_task(std::shared_ptr<ApiClient> client, Uuid network_id);

/// GET "api/networks/{}/vehicle-blocks?date={}&minLayover={}", then "&lineId={}" when given.
[[nodiscard]] ApiResult<BlockBoardDto> api_get_block_board(const ApiClient& client, const Uuid& network_id,
                                                           const Date& day, std::int32_t min_layover_seconds,
                                                           const std::optional<Uuid>& line_id);
/// GET "api/networks/{}/crew", with "?patternId={}" when a regime is given.
[[nodiscard]] ApiResult<CrewBoardDto> api_get_crew_board(const ApiClient& client, const Uuid& network_id,
                                                         const std::optional<Uuid>& pattern_id);

}  // namespace melvora::api

MELVORA_JSON_EXTERN(melvora::DutyBoardDto)
MELVORA_JSON_EXTERN(melvora::RosterDayDto)
MELVORA_JSON_EXTERN(melvora::BlockAutoResultDto)
MELVORA_JSON_EXTERN(melvora::DutySummaryDto)
MELVORA_JSON_EXTERN(melvora::BlockBoardDto)
MELVORA_JSON_EXTERN(melvora::CrewBoardDto)
