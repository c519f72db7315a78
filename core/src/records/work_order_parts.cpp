#include "records/work_order_parts.hpp"

#include "records/registry.hpp"

namespace melvora {

json::Result<WorkOrderPartsDto> WorkOrderPartsDto::from_json(std::string_view body) {
    return json::decode_text<WorkOrderPartsDto>(body);
}

namespace records {

namespace {

std::optional<json::Error> check_work_order_parts(std::string_view body) {
    auto r = WorkOrderPartsDto::from_json(body);
    if (r) return std::nullopt;
    return std::move(r).error();
}

}  // namespace

void register_work_order_parts_records(RecordRegistry& r) {
    r.add_decoder("WorkOrderPartsDto", &check_work_order_parts);
    r.add_decoder("WorkOrderPartsDto[]", &decode_check<std::vector<WorkOrderPartsDto>>);
}

}  // namespace records
}  // namespace melvora

MELVORA_JSON_INSTANTIATE(melvora::WorkOrderPartsDto)
