#include "settings/server_control.hpp"

#include "records/registry.hpp"

namespace melvora {

json::Result<UpdateFileDto> UpdateFileDto::from_json(json::Reader& r) { return json::read<UpdateFileDto>(r); }
json::Result<UpdateInfoDto> UpdateInfoDto::from_json(json::Reader& r) { return json::read<UpdateInfoDto>(r); }
json::Result<ClientBannerDto> ClientBannerDto::from_json(json::Reader& r) { return json::read<ClientBannerDto>(r); }
json::Result<ClientControlDto> ClientControlDto::from_json(json::Reader& r) {
    return json::read<ClientControlDto>(r);
}
json::Result<OperatorRef> OperatorRef::from_json(json::Reader& r) { return json::read<OperatorRef>(r); }
json::Result<ClientStatusDto> ClientStatusDto::from_json(json::Reader& r) { return json::read<ClientStatusDto>(r); }

namespace records {

void register_server_control_records(RecordRegistry& r) {
    r.add<ClientStatusDto>("ClientStatusDto");
    r.add<ClientControlDto>("ClientControlDto");
    r.add<ClientBannerDto>("ClientBannerDto");
    r.add<UpdateInfoDto>("UpdateInfoDto");
    r.add<UpdateFileDto>("UpdateFileDto");
}

}  // namespace records
}  // namespace melvora

MELVORA_JSON_INSTANTIATE(melvora::UpdateFileDto)
MELVORA_JSON_INSTANTIATE(melvora::UpdateInfoDto)
MELVORA_JSON_INSTANTIATE(melvora::ClientBannerDto)
MELVORA_JSON_INSTANTIATE(melvora::ClientControlDto)
MELVORA_JSON_INSTANTIATE(melvora::OperatorRef)
MELVORA_JSON_INSTANTIATE(melvora::ClientStatusDto)
