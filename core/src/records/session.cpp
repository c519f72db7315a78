#include "records/session.hpp"

#include "records/registry.hpp"

namespace melvora {

json::Result<LoginResponse> LoginResponse::from_json(json::Reader& r) { return json::read<LoginResponse>(r); }
json::Result<LiveStateDto> LiveStateDto::from_json(json::Reader& r) { return json::read<LiveStateDto>(r); }
json::Result<HealthResponse> HealthResponse::from_json(json::Reader& r) { return json::read<HealthResponse>(r); }

namespace records {

void register_session_records(RecordRegistry& r) {
    r.add<LoginResponse>("LoginResponse");
    r.add<LiveStateDto>("LiveStateDto");
    r.add<HealthResponse>("HealthResponse");
}

}  // namespace records
}  // namespace melvora

MELVORA_JSON_INSTANTIATE(melvora::LoginResponse)
MELVORA_JSON_INSTANTIATE(melvora::LiveStateDto)
MELVORA_JSON_INSTANTIATE(melvora::HealthResponse)
