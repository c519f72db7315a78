#include "records/fleet.hpp"

#include "records/registry.hpp"

namespace melvora {

api::Request VehicleCategory::to_json(api::Request req, const VehicleCategory& body) { return api::with_json_body(std::move(req), body); }
api::Request Vehicle::to_json(api::Request req, const Vehicle& body) { return api::with_json_body(std::move(req), body); }

json::Result<VehicleCategory> VehicleCategory::from_json(json::Reader& r) { return json::read<VehicleCategory>(r); }
json::Result<Vehicle> Vehicle::from_json(json::Reader& r) { return json::read<Vehicle>(r); }

namespace records {

void register_fleet_records(RecordRegistry& r) {
    r.add<VehicleCategory>("VehicleCategory");
    r.add<Vehicle>("Vehicle");
}

}  // namespace records
}  // namespace melvora

MELVORA_JSON_INSTANTIATE(melvora::VehicleCategory)
MELVORA_JSON_INSTANTIATE(melvora::Vehicle)
