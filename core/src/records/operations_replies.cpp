#include "records/operations_replies.hpp"

#include <string>
#include <string_view>

#include "records/registry.hpp"

namespace melvora {

namespace {

bool operations_replies_is_digit(char c) { return c >= '0' && c <= '9'; }

/// The text in the strict RFC 3339 form: spaces before the offset and at the end dropped, a
/// colon put into an offset of four digits.
std::string strict_instant_text(std::string_view text) {
    std::string t(text);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    std::size_t i = 19;  // after "YYYY-MM-DDTHH:MM:SS"
    if (t.size() <= i) return t;
    if (t[i] == '.')
        for (++i; i < t.size() && operations_replies_is_digit(t[i]);) ++i;
    std::size_t j = i;
    while (j < t.size() && t[j] == ' ') ++j;
    t.erase(i, j - i);
    if (t.size() == i + 5 && (t[i] == '+' || t[i] == '-') && operations_replies_is_digit(t[i + 1]) && operations_replies_is_digit(t[i + 2]) &&
        operations_replies_is_digit(t[i + 3]) && operations_replies_is_digit(t[i + 4]))
        t.insert(i + 3, ":");
    return t;
}

}  // namespace

bool MessageInstant::read(json::Reader& r, std::optional<DateTime>& out) {
    out.reset();
    if (r.take_null()) return true;
    if (r.failed()) return false;
    int c = r.peek();
    if (c < 0) return r.fail_peek("EOF while parsing a value");
    if (c != '"') return r.invalid_type("an RFC 3339 formatted date and time string");
    std::string text;
    if (!r.read_string(text)) return false;
    auto parsed = parse_rfc3339_or_utc_word(strict_instant_text(text));
    if (!parsed) return r.fail(std::move(parsed).error());
    out = *parsed;
    return true;
}

void MessageInstant::write(json::Writer& w, const std::optional<DateTime>& v) {
    if (v) w.string(format_rfc3339(*v));
    else w.null();
}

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
