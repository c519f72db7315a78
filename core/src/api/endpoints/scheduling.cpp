/*
 * Turns scheduling requests into HTTP calls and their JSON replies into records. Each function
 * builds its path from ids and dates, then lets get_json, put_json or post_json send it and decode
 * the type named in the template argument. Optional filters are appended to the path only when
 * given. load_rosters_task is the exception, as it chains two of the other calls.
 */
#include "api/endpoints/scheduling.hpp"

#include "api/calls.hpp"

namespace melvora {

json::Result<DutyBoardDto> DutyBoardDto::from_json(json::Reader& r) { return json::read<DutyBoardDto>(r); }
json::Result<RosterDayDto> RosterDayDto::from_json(json::Reader& r) { return json::read<RosterDayDto>(r); }
// No call in this source returns this record, yet its reader and its instantiation below are
// defined here with the others.
json::Result<BlockAutoResultDto> BlockAutoResultDto::from_json(json::Reader& r) {
    return json::read<BlockAutoResultDto>(r);
}
json::Result<DutySummaryDto> DutySummaryDto::from_json(json::Reader& r) { return json::read<DutySummaryDto>(r); }
json::Result<BlockBoardDto> BlockBoardDto::from_json(json::Reader& r) { return json::read<BlockBoardDto>(r); }
json::Result<CrewBoardDto> CrewBoardDto::from_json(json::Reader& r) { return json::read<CrewBoardDto>(r); }

}  // namespace melvora

namespace melvora::api {

ApiResult<DutyBoardDto> api_get_duty_board(const ApiClient& client, const Uuid& network_id, const Date& day,
                                           const std::optional<Uuid>& pattern_id) {
    std::string path = "api/networks/" + network_id.to_string() + "/driver-duties?date=" + day.to_string();
    // Starts with "&" because date has already opened the query.
    if (pattern_id) path += "&patternId=" + pattern_id->to_string();
    return get_json<DutyBoardDto>(client, path);
}

ApiResult<RosterDto> api_save_roster(const ApiClient& client, const RosterInput& roster,
                                     const std::optional<Uuid>& roster_id) {
    // The id alone chooses between replacing and creating; the body is the same roster either way.
    if (roster_id) return put_json<RosterDto>(client, "api/rosters/" + roster_id->to_string(), roster);
    return post_json<RosterDto>(client, "api/rosters", roster);
}

ApiResult<RosterDayDto> api_get_roster_day(const ApiClient& client, const Uuid& roster_id, const Date& day) {
    return get_json<RosterDayDto>(client, "api/rosters/" + roster_id.to_string() + "/day?date=" + day.to_string());
}

ApiResult<std::vector<RosterDto>> api_list_rosters(const ApiClient& client, const Uuid& network_id) {
    return get_json<std::vector<RosterDto>>(client, "api/rosters?networkId=" + network_id.to_string());
}

ApiResult<std::vector<DutySummaryDto>> api_list_duty_summaries(const ApiClient& client, const Uuid& network_id) {
    return get_json<std::vector<DutySummaryDto>>(client, "api/networks/" + network_id.to_string() + "/duty-summaries");
}

// The client pointer and the id are taken by value, so the task keeps both alive even if the
// caller's copies go away while it runs on a worker.
ApiResult<RostersData> load_rosters_task(std::shared_ptr<ApiClient> client, Uuid network_id) {
    auto rosters = api_list_rosters(*client, network_id);
    // Returning here keeps the second request from being sent; the error is moved on to the caller
    // unchanged.
    if (!rosters) return failure(std::move(rosters).error());
    auto summaries = api_list_duty_summaries(*client, network_id);
    if (!summaries) return failure(std::move(summaries).error());
    // Reached only when both reads succeeded, so dereferencing is valid, and the lists are moved
    // rather than copied.
    return RostersData{std::move(*rosters), std::move(*summaries)};
}

// The layover is sent even when it is 0; a value of 300 adds "&minLayover=300", five minutes.
ApiResult<BlockBoardDto> api_get_block_board(const ApiClient& client, const Uuid& network_id, const Date& day,
                                             std::int32_t min_layover_seconds, const std::optional<Uuid>& line_id) {
    std::string path = "api/networks/" + network_id.to_string() + "/vehicle-blocks?date=" + day.to_string() +
                       "&minLayover=" + std::to_string(min_layover_seconds);
    if (line_id) path += "&lineId=" + line_id->to_string();
    return get_json<BlockBoardDto>(client, path);
}

ApiResult<CrewBoardDto> api_get_crew_board(const ApiClient& client, const Uuid& network_id,
                                           const std::optional<Uuid>& pattern_id) {
    std::string path = "api/networks/" + network_id.to_string() + "/crew";
    // Nothing precedes this parameter, so it opens the query with "?", unlike the duty board's
    // "&patternId=".
    if (pattern_id) path += "?patternId=" + pattern_id->to_string();
    return get_json<CrewBoardDto>(client, path);
}

}  // namespace melvora::api

// Matches the MELVORA_JSON_EXTERN list that closes the header; keep the two in step.
MELVORA_JSON_INSTANTIATE(melvora::DutyBoardDto)
MELVORA_JSON_INSTANTIATE(melvora::RosterDayDto)
MELVORA_JSON_INSTANTIATE(melvora::BlockAutoResultDto)
MELVORA_JSON_INSTANTIATE(melvora::DutySummaryDto)
MELVORA_JSON_INSTANTIATE(melvora::BlockBoardDto)
MELVORA_JSON_INSTANTIATE(melvora::CrewBoardDto)
