#include "records/timetable.hpp"

#include "records/registry.hpp"

namespace melvora {

json::Result<LineDto> LineDto::from_json(json::Reader& r) { return json::read<LineDto>(r); }
json::Result<std::vector<GraphStopDto>> GraphStopDto::from_json(json::Reader& r) {
    return json::read<std::vector<GraphStopDto>>(r);
}
json::Result<std::vector<GraphRouteDto>> GraphRouteDto::from_json(json::Reader& r) {
    return json::read<std::vector<GraphRouteDto>>(r);
}
json::Result<std::vector<OfferAuditIssueDto>> OfferAuditIssueDto::from_json(json::Reader& r) {
    return json::read<std::vector<OfferAuditIssueDto>>(r);
}
json::Result<std::vector<CalendarCoverageDayDto>> CalendarCoverageDayDto::from_json(json::Reader& r) {
    return json::read<std::vector<CalendarCoverageDayDto>>(r);
}
json::Result<std::vector<PatternMonthlyCountDto>> PatternMonthlyCountDto::from_json(json::Reader& r) {
    return json::read<std::vector<PatternMonthlyCountDto>>(r);
}

namespace records {

void register_timetable_records(RecordRegistry& r) {
    r.add<LineDto>("LineDto");
    r.add<GraphStopDto>("GraphStopDto");
    r.add<GraphRouteDto>("GraphRouteDto");
    r.add<OfferAuditIssueDto>("OfferAuditIssueDto");
    r.add<CalendarCoverageDayDto>("CalendarCoverageDayDto");
    r.add<PatternMonthlyCountDto>("PatternMonthlyCountDto");
}

}  // namespace records
}  // namespace melvora

MELVORA_JSON_INSTANTIATE(melvora::LineDto)
MELVORA_JSON_INSTANTIATE(melvora::GraphStopDto)
MELVORA_JSON_INSTANTIATE(melvora::GraphRouteDto)
MELVORA_JSON_INSTANTIATE(melvora::OfferAuditIssueDto)
MELVORA_JSON_INSTANTIATE(melvora::CalendarCoverageDayDto)
MELVORA_JSON_INSTANTIATE(melvora::PatternMonthlyCountDto)
