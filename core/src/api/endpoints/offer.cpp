#include "api/endpoints/offer.hpp"

#include "api/calls.hpp"

namespace melvora {

api::Request TripInput::to_json(api::Request req, const TripInput& body) { return api::with_json_body(std::move(req), body); }
api::Request TripShiftInput::to_json(api::Request req, const TripShiftInput& body) { return api::with_json_body(std::move(req), body); }
api::Request TripRenumberInput::to_json(api::Request req, const TripRenumberInput& body) { return api::with_json_body(std::move(req), body); }
api::Request TripGenerationInput::to_json(api::Request req, const TripGenerationInput& body) { return api::with_json_body(std::move(req), body); }
api::Request OfferAuditInput::to_json(api::Request req, const OfferAuditInput& body) { return api::with_json_body(std::move(req), body); }
api::Request TimetableImportInput::to_json(api::Request req, const TimetableImportInput& body) {
    return api::with_json_body(std::move(req), body);
}

json::Result<TripBatchResultDto> TripBatchResultDto::from_json(json::Reader& r) {
    return json::read<TripBatchResultDto>(r);
}
json::Result<OfferAuditReportDto> OfferAuditReportDto::from_json(json::Reader& r) {
    return json::read<OfferAuditReportDto>(r);
}
json::Result<TimeDistanceGraphDto> TimeDistanceGraphDto::from_json(json::Reader& r) {
    return json::read<TimeDistanceGraphDto>(r);
}

}  // namespace melvora

namespace melvora::api {

namespace {

/// A JSON value kept as its exact text once read in full, within the nesting allowance.
struct CheckedRawValue {
    json::RawValue raw;
};

}  // namespace

}  // namespace melvora::api

template <>
struct melvora::json::Codec<melvora::api::CheckedRawValue> {
    static bool read(Reader& r, melvora::api::CheckedRawValue& out) {
        if (r.peek() < 0) return r.fail_peek("EOF while parsing a value");
        std::size_t start = r.offset();
        Value checked;
        if (!Value::read(r, checked)) return false;
        out.raw.text.assign(r.text().substr(start, r.offset() - start));
        return true;
    }
    static void write(Writer& w, const melvora::api::CheckedRawValue& v) { v.raw.write(w); }
};

namespace melvora::api {

ApiResult<GraphTripDto> api_save_trip(const ApiClient& client, const Uuid& trip_id, const TripInput& trip) {
    return put_json<GraphTripDto>(client, "api/trips/" + trip_id.to_string(), trip);
}

ApiResult<void> api_shift_trips(const ApiClient& client, const std::vector<Uuid>& trip_ids, std::int32_t seconds) {
    return send_json_no_content(client, "POST", "api/trips/shift", TripShiftInput{trip_ids, seconds});
}

ApiResult<void> api_delete_trips(const ApiClient& client, const std::vector<Uuid>& trip_ids) {
    return send_json_no_content(client, "POST", "api/trips/delete", TripIdsInput{trip_ids});
}

ApiResult<std::vector<json::RawValue>> api_get_trips(const ApiClient& client, const std::vector<Uuid>& trip_ids) {
    auto trips = post_json<std::vector<CheckedRawValue>>(client, "api/trips/get", TripIdsInput{trip_ids});
    if (!trips) return failure(std::move(trips).error());
    std::vector<json::RawValue> out;
    out.reserve(trips->size());
    for (auto& trip : *trips) out.push_back(std::move(trip.raw));
    return out;
}

ApiResult<void> api_renumber_trips(const ApiClient& client, const TripRenumberInput& renumbering) {
    return send_json_no_content(client, "POST", "api/trips/renumber", renumbering);
}

ApiResult<TripBatchResultDto> api_generate_route_trips(const ApiClient& client, const Uuid& route_id,
                                                       const TripGenerationInput& parameters, bool preview) {
    std::string path = "api/routes/" + route_id.to_string() + "/trips";
    if (preview) path += "?preview=true";
    return api_generate_trips(client, path, parameters);
}

ApiResult<TripBatchResultDto> api_generate_trips(const ApiClient& client, std::string_view path,
                                                 const TripGenerationInput& parameters) {
    return post_json<TripBatchResultDto>(client, path, parameters);
}

ApiResult<OfferAuditReportDto> api_audit_network(const ApiClient& client, const Uuid& network_id,
                                                 const OfferAuditInput& input) {
    return api_run_audit(client, "api/networks/" + network_id.to_string() + "/audit", input);
}

ApiResult<OfferAuditReportDto> api_run_audit(const ApiClient& client, std::string_view path,
                                             const OfferAuditInput& input) {
    return post_json<OfferAuditReportDto>(client, path, input);
}

ApiResult<TimetableImportReportDto> api_import_timetable(const ApiClient& client, const Uuid& network_id,
                                                         const TimetableImportInput& input) {
    return post_json<TimetableImportReportDto>(client, "api/networks/" + network_id.to_string() + "/import/timetable",
                                               input);
}

ApiResult<TimeDistanceGraphDto> api_get_line_graph(const ApiClient& client, const Uuid& line_id,
                                                   const std::optional<Date>& day) {
    std::string path = "api/lines/" + line_id.to_string() + "/graph";
    if (day) path += "?date=" + day->to_string();
    return get_json<TimeDistanceGraphDto>(client, path);
}

}  // namespace melvora::api

MELVORA_JSON_INSTANTIATE(melvora::TripInput)
MELVORA_JSON_INSTANTIATE(melvora::TripShiftInput)
MELVORA_JSON_INSTANTIATE(melvora::TripRenumberInput)
MELVORA_JSON_INSTANTIATE(melvora::HeadwayBand)
MELVORA_JSON_INSTANTIATE(melvora::TripGenerationInput)
MELVORA_JSON_INSTANTIATE(melvora::TripBatchResultDto)
MELVORA_JSON_INSTANTIATE(melvora::OfferAuditInput)
MELVORA_JSON_INSTANTIATE(melvora::TimetableImportInput)
MELVORA_JSON_INSTANTIATE(melvora::OfferAuditReportDto)
MELVORA_JSON_INSTANTIATE(melvora::TimeDistanceGraphDto)
