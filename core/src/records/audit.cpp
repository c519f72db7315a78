#include "records/audit.hpp"

#include "records/registry.hpp"

namespace melvora {

json::Result<AuditEntryDto> AuditEntryDto::from_json(json::Reader& r) { return json::read<AuditEntryDto>(r); }
json::Result<OfferRevisionDto> OfferRevisionDto::from_json(json::Reader& r) {
    return json::read<OfferRevisionDto>(r);
}

namespace records {

void register_audit_records(RecordRegistry& r) {
    r.add<AuditEntryDto>("AuditEntryDto");
    r.add<OfferRevisionDto>("OfferRevisionDto");
}

}  // namespace records
}  // namespace melvora

MELVORA_JSON_INSTANTIATE(melvora::AuditEntryDto)
MELVORA_JSON_INSTANTIATE(melvora::OfferRevisionDto)
