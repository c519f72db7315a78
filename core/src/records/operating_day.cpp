#include "records/operating_day.hpp"

#include "records/registry.hpp"

namespace melvora {

json::Result<std::optional<OperationalDayNoteDto>> OperationalDayNoteDto::from_json(json::Reader& r) {
    return json::read<std::optional<OperationalDayNoteDto>>(r);
}

namespace records {

void register_operating_day_records(RecordRegistry& r) {
    r.add_decoder("OperationalDayNoteDto", &decode_check<std::optional<OperationalDayNoteDto>>);
    r.add_decoder("OperationalDayNoteDto[]", &decode_check<std::vector<OperationalDayNoteDto>>);
}

}  // namespace records
}  // namespace melvora

MELVORA_JSON_INSTANTIATE(melvora::OperationalDayNoteDto)
