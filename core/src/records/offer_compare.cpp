#include "records/offer_compare.hpp"

#include "records/registry.hpp"

namespace melvora {

json::Result<OfferCompareRow> OfferCompareRow::from_json(json::Reader& r) { return json::read<OfferCompareRow>(r); }
json::Result<OfferCompareSection> OfferCompareSection::from_json(json::Reader& r) {
    return json::read<OfferCompareSection>(r);
}

namespace records {

void register_offer_compare_records(RecordRegistry& r) {
    r.add<OfferCompareRow>("OfferCompareRow");
    r.add<OfferCompareSection>("OfferCompareSection");
}

}  // namespace records
}  // namespace melvora

MELVORA_JSON_INSTANTIATE(melvora::OfferCompareRow)
MELVORA_JSON_INSTANTIATE(melvora::OfferCompareSection)
