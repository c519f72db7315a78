#include "records/commerce.hpp"

#include "records/registry.hpp"

namespace melvora {

api::Request Establishment::to_json(api::Request req, const Establishment& body) { return api::with_json_body(std::move(req), body); }
api::Request Customer::to_json(api::Request req, const Customer& body) { return api::with_json_body(std::move(req), body); }
api::Request Subcontractor::to_json(api::Request req, const Subcontractor& body) { return api::with_json_body(std::move(req), body); }
api::Request ServiceContract::to_json(api::Request req, const ServiceContract& body) { return api::with_json_body(std::move(req), body); }
api::Request Quote::to_json(api::Request req, const Quote& body) { return api::with_json_body(std::move(req), body); }

json::Result<Establishment> Establishment::from_json(json::Reader& r) { return json::read<Establishment>(r); }
json::Result<Customer> Customer::from_json(json::Reader& r) { return json::read<Customer>(r); }
json::Result<Subcontractor> Subcontractor::from_json(json::Reader& r) { return json::read<Subcontractor>(r); }
json::Result<ServiceContract> ServiceContract::from_json(json::Reader& r) { return json::read<ServiceContract>(r); }
json::Result<InvoiceLine> InvoiceLine::from_json(json::Reader& r) { return json::read<InvoiceLine>(r); }
json::Result<InvoiceReminder> InvoiceReminder::from_json(json::Reader& r) { return json::read<InvoiceReminder>(r); }
json::Result<Invoice> Invoice::from_json(json::Reader& r) { return json::read<Invoice>(r); }
json::Result<Quote> Quote::from_json(json::Reader& r) { return json::read<Quote>(r); }
json::Result<SubcontractTotalDto> SubcontractTotalDto::from_json(json::Reader& r) {
    return json::read<SubcontractTotalDto>(r);
}

namespace records {

void register_commerce_records(RecordRegistry& r) {
    r.add<Establishment>("Establishment");
    r.add<Customer>("Customer");
    r.add<Subcontractor>("Subcontractor");
    r.add<ServiceContract>("ServiceContract");
    r.add<InvoiceLine>("InvoiceLine");
    r.add<InvoiceReminder>("InvoiceReminder");
    r.add<Invoice>("Invoice");
    r.add<Quote>("Quote");
    r.add<SubcontractTotalDto>("SubcontractTotalDto");
}

}  // namespace records
}  // namespace melvora

MELVORA_JSON_INSTANTIATE(melvora::Establishment)
MELVORA_JSON_INSTANTIATE(melvora::Customer)
MELVORA_JSON_INSTANTIATE(melvora::Subcontractor)
MELVORA_JSON_INSTANTIATE(melvora::ServiceContract)
MELVORA_JSON_INSTANTIATE(melvora::InvoiceLine)
MELVORA_JSON_INSTANTIATE(melvora::InvoiceReminder)
MELVORA_JSON_INSTANTIATE(melvora::Invoice)
MELVORA_JSON_INSTANTIATE(melvora::Quote)
MELVORA_JSON_INSTANTIATE(melvora::SubcontractTotalDto)
