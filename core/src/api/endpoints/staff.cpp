#include "api/endpoints/staff.hpp"

namespace melvora {

json::Result<DriverCredentialsDto> DriverCredentialsDto::from_json(json::Reader& r) {
    return json::read<DriverCredentialsDto>(r);
}
json::Result<DriverAppSettings> DriverAppSettings::from_json(json::Reader& r) {
    return json::read<DriverAppSettings>(r);
}
json::Result<DriverAccountDto> DriverAccountDto::from_json(json::Reader& r) { return json::read<DriverAccountDto>(r); }

}  // namespace melvora

MELVORA_JSON_INSTANTIATE(melvora::DriverCredentialsDto)
MELVORA_JSON_INSTANTIATE(melvora::DriverAppSettings)
MELVORA_JSON_INSTANTIATE(melvora::DriverAccountDto)
