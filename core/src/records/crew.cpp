#include "records/crew.hpp"

#include "records/registry.hpp"

namespace melvora {

json::Result<std::vector<CrewTripDto>> CrewTripDto::from_json(json::Reader& r) {
    return json::read<std::vector<CrewTripDto>>(r);
}
json::Result<std::vector<CrewPatternDto>> CrewPatternDto::from_json(json::Reader& r) {
    return json::read<std::vector<CrewPatternDto>>(r);
}
json::Result<std::vector<ReliefStopDto>> ReliefStopDto::from_json(json::Reader& r) {
    return json::read<std::vector<ReliefStopDto>>(r);
}
json::Result<CrewReportDto> CrewReportDto::from_json(std::string_view body) {
    return json::decode_text<CrewReportDto>(body);
}

namespace records {

namespace {

std::optional<json::Error> check_crew_report(std::string_view body) {
    auto r = CrewReportDto::from_json(body);
    if (r) return std::nullopt;
    return std::move(r).error();
}

}  // namespace

void register_crew_records(RecordRegistry& r) {
    r.add<CrewTripDto>("CrewTripDto");
    r.add<CrewPatternDto>("CrewPatternDto");
    r.add<ReliefStopDto>("ReliefStopDto");
    r.add_decoder("CrewReportDto", &check_crew_report);
    r.add_decoder("CrewReportDto[]", &decode_check<std::vector<CrewReportDto>>);
}

}  // namespace records
}  // namespace melvora

MELVORA_JSON_INSTANTIATE(melvora::CrewTripDto)
MELVORA_JSON_INSTANTIATE(melvora::CrewPatternDto)
MELVORA_JSON_INSTANTIATE(melvora::ReliefStopDto)
MELVORA_JSON_INSTANTIATE(melvora::CrewReportDto)
