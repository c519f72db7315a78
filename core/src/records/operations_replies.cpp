#include "records/operations_replies.hpp"

#include "records/registry.hpp"

namespace melvora {

json::Result<AlertDto> AlertDto::from_json(json::Reader& r) { return json::read<AlertDto>(r); }
json::Result<DriverMessageDto> DriverMessageDto::from_json(json::Reader& r) { return json::read<DriverMessageDto>(r); }
json::Result<UnproducedReportDto> UnproducedReportDto::from_json(json::Reader& r) {
    return json::read<UnproducedReportDto>(r);
}
json::Result<SubcontractingDto> SubcontractingDto::from_json(json::Reader& r) {
    return json::read<SubcontractingDto>(r);
}
json::Result<VehicleCheckDto> VehicleCheckDto::from_json(json::Reader& r) { return json::read<VehicleCheckDto>(r); }
json::Result<DriverAutoAssignDto> DriverAutoAssignDto::from_json(json::Reader& r) {
    return json::read<DriverAutoAssignDto>(r);
}
json::Result<VehicleAutoAssignDto> VehicleAutoAssignDto::from_json(json::Reader& r) {
    return json::read<VehicleAutoAssignDto>(r);
}
json::Result<RegularBillingReportDto> RegularBillingReportDto::from_json(json::Reader& r) {
    return json::read<RegularBillingReportDto>(r);
}

namespace records {

void register_operations_reply_records(RecordRegistry& r) {
    r.add<AlertDto>("AlertDto");
    r.add<DriverMessageDto>("DriverMessageDto");
    r.add<UnproducedReportDto>("UnproducedReportDto");
    r.add<SubcontractingDto>("SubcontractingDto");
    r.add<VehicleCheckDto>("VehicleCheckDto");
    r.add<DriverAutoAssignDto>("DriverAutoAssignDto");
    r.add<VehicleAutoAssignDto>("VehicleAutoAssignDto");
    r.add<RegularBillingReportDto>("RegularBillingReportDto");
}

}  // namespace records
}  // namespace melvora

MELVORA_JSON_INSTANTIATE(melvora::AlertDto)
MELVORA_JSON_INSTANTIATE(melvora::DriverMessageDto)
MELVORA_JSON_INSTANTIATE(melvora::UnproducedReportDto)
MELVORA_JSON_INSTANTIATE(melvora::SubcontractingDto)
MELVORA_JSON_INSTANTIATE(melvora::VehicleCheckDto)
MELVORA_JSON_INSTANTIATE(melvora::DriverAutoAssignDto)
MELVORA_JSON_INSTANTIATE(melvora::VehicleAutoAssignDto)
MELVORA_JSON_INSTANTIATE(melvora::RegularBillingReportDto)
