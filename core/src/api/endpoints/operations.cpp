#include "api/endpoints/operations.hpp"

#include "api/calls.hpp"

namespace melvora {

api::Request SegmentOverrideInput::to_json(api::Request req, const SegmentOverrideInput& body) { return api::with_json_body(std::move(req), body); }

json::Result<PtaApplyResultDto> PtaApplyResultDto::from_json(json::Reader& r) {
    return json::read<PtaApplyResultDto>(r);
}
json::Result<ActualRowDto> ActualRowDto::from_json(json::Reader& r) { return json::read<ActualRowDto>(r); }
json::Result<DayPlanDto> DayPlanDto::from_json(json::Reader& r) { return json::read<DayPlanDto>(r); }
json::Result<ReplacementDto> ReplacementDto::from_json(json::Reader& r) { return json::read<ReplacementDto>(r); }

}  // namespace melvora

namespace melvora::api {

ApiResult<PtaApplyResultDto> api_post_pta(const ApiClient& client, std::string_view path) {
    return post_empty<PtaApplyResultDto>(client, path);
}

ApiResult<DayPlanDto> api_get_day_plan(const ApiClient& client, const Date& day) {
    return get_json<DayPlanDto>(client, "api/planning/" + day.to_string());
}

ApiResult<void> api_save_segment_override(const ApiClient& client, const Date& day, const Uuid& segment_id,
                                          const SegmentOverrideInput& input) {
    return send_json_no_content(client, "PUT", "api/planning/" + day.to_string() + "/segments/" + segment_id.to_string(),
                                input);
}

ApiResult<std::vector<ReplacementDto>> api_get_replacements(const ApiClient& client, const Date& day,
                                                            const Uuid& segment_id) {
    return get_json<std::vector<ReplacementDto>>(
        client, "api/planning/" + day.to_string() + "/replacements/" + segment_id.to_string());
}

}  // namespace melvora::api

MELVORA_JSON_INSTANTIATE(melvora::PtaApplyResultDto)
MELVORA_JSON_INSTANTIATE(melvora::ActualRowDto)
MELVORA_JSON_INSTANTIATE(melvora::DayPlanDto)
MELVORA_JSON_INSTANTIATE(melvora::SegmentOverrideInput)
MELVORA_JSON_INSTANTIATE(melvora::ReplacementDto)
