#include "records/workshop.hpp"

#include "records/registry.hpp"

namespace melvora {

api::Request WorkOrder::to_json(api::Request req, const WorkOrder& body) { return api::with_json_body(std::move(req), body); }
api::Request Part::to_json(api::Request req, const Part& body) { return api::with_json_body(std::move(req), body); }
api::Request MaintenancePlan::to_json(api::Request req, const MaintenancePlan& body) { return api::with_json_body(std::move(req), body); }

json::Result<WorkOrder> WorkOrder::from_json(json::Reader& r) { return json::read<WorkOrder>(r); }
json::Result<Part> Part::from_json(json::Reader& r) { return json::read<Part>(r); }
json::Result<MaintenancePlan> MaintenancePlan::from_json(json::Reader& r) { return json::read<MaintenancePlan>(r); }
json::Result<StockMovementDto> StockMovementDto::from_json(json::Reader& r) {
    return json::read<StockMovementDto>(r);
}
json::Result<CheckDefectDto> CheckDefectDto::from_json(json::Reader& r) { return json::read<CheckDefectDto>(r); }

namespace records {

void register_workshop_records(RecordRegistry& r) {
    r.add<WorkOrder>("WorkOrder");
    r.add<Part>("Part");
    r.add<MaintenancePlan>("MaintenancePlan");
    r.add<StockMovementDto>("StockMovementDto");
    r.add<CheckDefectDto>("CheckDefectDto");
}

}  // namespace records
}  // namespace melvora

MELVORA_JSON_INSTANTIATE(melvora::WorkOrder)
MELVORA_JSON_INSTANTIATE(melvora::Part)
MELVORA_JSON_INSTANTIATE(melvora::MaintenancePlan)
MELVORA_JSON_INSTANTIATE(melvora::StockMovementDto)
MELVORA_JSON_INSTANTIATE(melvora::CheckDefectDto)
