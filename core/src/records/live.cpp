#include "records/live.hpp"

#include "records/registry.hpp"

namespace melvora {

json::Result<LiveChangeDto> LiveChangeDto::from_json(json::Reader& r) { return json::read<LiveChangeDto>(r); }
json::Result<LivePersonDto> LivePersonDto::from_json(json::Reader& r) { return json::read<LivePersonDto>(r); }

namespace records {

void register_live_records(RecordRegistry& r) {
    r.add<LiveChangeDto>("LiveChangeDto");
    r.add<LivePersonDto>("LivePersonDto");
}

}  // namespace records
}  // namespace melvora

MELVORA_JSON_INSTANTIATE(melvora::LiveChangeDto)
MELVORA_JSON_INSTANTIATE(melvora::LivePersonDto)
