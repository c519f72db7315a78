#include "records/audit.hpp"

#include "records/registry.hpp"

namespace melvora {

bool AuditInstant::read(json::Reader& r, std::optional<DateTime>& out) {
    out.reset();
    if (r.take_null()) return true;
    if (r.failed()) return false;
    const int c = r.peek();
    if (c < 0) return r.fail_peek("EOF while parsing a value");
    if (c != '"') return r.invalid_type("an RFC 3339 formatted date and time string");
    std::string text;
    if (!r.read_string(text)) return false;
    auto parsed = parse_rfc3339_or_utc_word(text);
    if (!parsed) return r.fail(std::move(parsed).error());
    out = *parsed;
    return true;
}

void AuditInstant::write(json::Writer& w, const std::optional<DateTime>& v) {
    if (v) w.string(format_rfc3339(*v));
    else w.null();
}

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
