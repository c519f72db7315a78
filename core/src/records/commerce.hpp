#pragma once
/// Records of the commercial side: establishments, customers, subcontractors, service contracts,
/// quotes, invoices with their lines and reminders, and subcontracting totals. Amounts are euros,
/// VAT rates percent.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "api/request.hpp"
#include "json/codec.hpp"
#include "util/dates.hpp"
#include "util/uuid.hpp"

namespace melvora {

/// One site of the operator as a legal and operating unit. Texts are held as sent.
struct Establishment {
    Uuid id;
    std::string name;
    std::optional<std::string> address;
    std::optional<std::string> postalCode;
    std::optional<std::string> city;
    std::optional<std::string> phone;
    std::optional<std::string> email;
    std::optional<std::string> siret;
    std::optional<std::string> transportLicence;
    std::optional<std::string> dispatchPhone;
    std::optional<std::string> roadSheetFooter;

    static constexpr std::string_view json_name = "Establishment";
    template <class S = Establishment>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("id", &S::id),
            json::field("name", &S::name),
            json::field("address", &S::address),
            json::field("postalCode", &S::postalCode),
            json::field("city", &S::city),
            json::field("phone", &S::phone),
            json::field("email", &S::email),
            json::field("siret", &S::siret),
            json::field("transportLicence", &S::transportLicence),
            json::field("dispatchPhone", &S::dispatchPhone),
            json::field("roadSheetFooter", &S::roadSheetFooter),
        };
    }
    [[nodiscard]] static json::Result<Establishment> from_json(json::Reader& r);
    /// The record as a request body.
    [[nodiscard]] static api::Request to_json(api::Request req, const Establishment& body);
    friend bool operator==(const Establishment&, const Establishment&) = default;
};

/// A party that orders and pays for transport services.
struct Customer {
    Uuid id;
    std::string code;
    std::string name;
    std::optional<std::string> address;
    std::optional<std::string> postalCode;
    std::optional<std::string> city;
    std::optional<std::string> contactName;
    std::optional<std::string> phone;
    std::optional<std::string> email;
    std::optional<std::string> siret;
    std::optional<std::string> notes;

    static constexpr std::string_view json_name = "Customer";
    template <class S = Customer>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("id", &S::id),
            json::field("code", &S::code),
            json::field("name", &S::name),
            json::field("address", &S::address),
            json::field("postalCode", &S::postalCode),
            json::field("city", &S::city),
            json::field("contactName", &S::contactName),
            json::field("phone", &S::phone),
            json::field("email", &S::email),
            json::field("siret", &S::siret),
            json::field("notes", &S::notes),
        };
    }
    [[nodiscard]] static json::Result<Customer> from_json(json::Reader& r);
    /// The record as a request body.
    [[nodiscard]] static api::Request to_json(api::Request req, const Customer& body);
    friend bool operator==(const Customer&, const Customer&) = default;
};

/// A partner operator that services are subcontracted to; absent `active` reads as inactive.
struct Subcontractor {
    Uuid id;
    std::string name;
    std::optional<std::string> address;
    std::optional<std::string> postalCode;
    std::optional<std::string> city;
    std::optional<std::string> contactName;
    std::optional<std::string> phone;
    std::optional<std::string> email;
    std::optional<std::string> siret;
    std::optional<std::string> transportLicence;
    std::optional<Date> licenceExpiry;
    std::optional<Date> insuranceExpiry;
    std::optional<std::string> notes;
    bool active = false;

    static constexpr std::string_view json_name = "Subcontractor";
    template <class S = Subcontractor>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("id", &S::id),
            json::field("name", &S::name),
            json::field("address", &S::address),
            json::field("postalCode", &S::postalCode),
            json::field("city", &S::city),
            json::field("contactName", &S::contactName),
            json::field("phone", &S::phone),
            json::field("email", &S::email),
            json::field("siret", &S::siret),
            json::field("transportLicence", &S::transportLicence),
            json::field("licenceExpiry", &S::licenceExpiry),
            json::field("insuranceExpiry", &S::insuranceExpiry),
            json::field("notes", &S::notes),
            json::field("active", &S::active),
        };
    }
    [[nodiscard]] static json::Result<Subcontractor> from_json(json::Reader& r);
    /// The record as a request body.
    [[nodiscard]] static api::Request to_json(api::Request req, const Subcontractor& body);
    friend bool operator==(const Subcontractor&, const Subcontractor&) = default;
};

/// A regular-service contract with a customer. `billing` holds a `ContractBilling` name as sent.
struct ServiceContract {
    Uuid id;
    std::string number;
    std::string title;
    std::optional<Uuid> customerId;
    std::optional<std::string> commitmentNumber;
    std::optional<Date> startsOn;
    std::optional<Date> endsOn;
    std::string billing;
    std::optional<double> monthlyAmount;
    double revisionPercent = 0.0;
    double vatRate = 0.0;
    std::int32_t paymentDays = 0;
    std::optional<std::string> notes;

    static constexpr std::string_view json_name = "ServiceContract";
    template <class S = ServiceContract>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("id", &S::id),
            json::field("number", &S::number),
            json::field("title", &S::title),
            json::field("customerId", &S::customerId),
            json::field("commitmentNumber", &S::commitmentNumber),
            json::field<json::DateTodayWhenAbsent>("startsOn", &S::startsOn),
            json::field("endsOn", &S::endsOn),
            json::field("billing", &S::billing),
            json::field("monthlyAmount", &S::monthlyAmount),
            json::field("revisionPercent", &S::revisionPercent),
            json::field("vatRate", &S::vatRate),
            json::field("paymentDays", &S::paymentDays),
            json::field("notes", &S::notes),
        };
    }
    [[nodiscard]] static json::Result<ServiceContract> from_json(json::Reader& r);
    /// The record as a request body.
    [[nodiscard]] static api::Request to_json(api::Request req, const ServiceContract& body);
    friend bool operator==(const ServiceContract&, const ServiceContract&) = default;
};

/// One billed line: amount excluding tax = quantity × unit price; VAT = `vatRate` % of it.
struct InvoiceLine {
    std::string label;
    double quantity = 0.0;
    double unitPriceExclTax = 0.0;
    double vatRate = 0.0;

    static constexpr std::string_view json_name = "InvoiceLine";
    template <class S = InvoiceLine>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("label", &S::label),
            json::field("quantity", &S::quantity),
            json::field("unitPriceExclTax", &S::unitPriceExclTax),
            json::field("vatRate", &S::vatRate),
        };
    }
    [[nodiscard]] static json::Result<InvoiceLine> from_json(json::Reader& r);
    friend bool operator==(const InvoiceLine&, const InvoiceLine&) = default;
};

/// One payment reminder made for an invoice.
struct InvoiceReminder {
    std::optional<Date> on;
    std::int32_t level = 0;

    static constexpr std::string_view json_name = "InvoiceReminder";
    template <class S = InvoiceReminder>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field<json::DateTodayWhenAbsent>("on", &S::on),
            json::field("level", &S::level),
        };
    }
    [[nodiscard]] static json::Result<InvoiceReminder> from_json(json::Reader& r);
    friend bool operator==(const InvoiceReminder&, const InvoiceReminder&) = default;
};

/// A customer invoice. `status` holds an `InvoiceStatus` name as sent.
struct Invoice {
    Uuid id;
    std::string number;
    std::optional<Uuid> customerId;
    std::optional<Uuid> establishmentId;
    std::string status;
    std::optional<Date> issuedOn;
    std::optional<Date> dueOn;
    std::optional<Date> paidOn;
    std::optional<Uuid> quoteId;
    std::optional<Uuid> contractId;
    std::optional<std::string> reference;
    std::optional<std::string> notes;
    std::vector<InvoiceLine> lines;
    std::vector<InvoiceReminder> reminders;

    static constexpr std::string_view json_name = "Invoice";
    template <class S = Invoice>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("id", &S::id),
            json::field("number", &S::number),
            json::field("customerId", &S::customerId),
            json::field("establishmentId", &S::establishmentId),
            json::field("status", &S::status),
            json::field<json::DateTodayWhenAbsent>("issuedOn", &S::issuedOn),
            json::field<json::DateTodayWhenAbsent>("dueOn", &S::dueOn),
            json::field("paidOn", &S::paidOn),
            json::field("quoteId", &S::quoteId),
            json::field("contractId", &S::contractId),
            json::field("reference", &S::reference),
            json::field("notes", &S::notes),
            json::field("lines", &S::lines),
            json::field("reminders", &S::reminders),
        };
    }
    [[nodiscard]] static json::Result<Invoice> from_json(json::Reader& r);
    friend bool operator==(const Invoice&, const Invoice&) = default;
};

/// A quote for an occasional trip. `status` holds a `QuoteStatus` name as sent; times are signed
/// seconds from midnight.
struct Quote {
    Uuid id;
    std::string number;
    std::optional<Uuid> customerId;
    std::optional<Uuid> establishmentId;
    std::string status;
    std::optional<Date> issuedOn;
    std::optional<Date> validUntil;
    std::string title;
    std::optional<Date> tripDate;
    std::int32_t departureTime = 0;
    std::int32_t arrivalTime = 0;
    std::string from;
    std::string to;
    bool hasReturn = false;
    std::optional<Date> returnDate;
    std::int32_t returnDepartureTime = 0;
    std::int32_t returnArrivalTime = 0;
    std::int32_t passengers = 0;
    std::int32_t vehicles = 0;
    std::optional<Uuid> vehicleCategoryId;
    std::optional<double> kilometers;
    double priceExclTax = 0.0;
    double vatRate = 0.0;
    std::optional<std::string> notes;
    std::vector<Uuid> segmentIds;

    static constexpr std::string_view json_name = "Quote";
    template <class S = Quote>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("id", &S::id),
            json::field("number", &S::number),
            json::field("customerId", &S::customerId),
            json::field("establishmentId", &S::establishmentId),
            json::field("status", &S::status),
            json::field<json::DateTodayWhenAbsent>("issuedOn", &S::issuedOn),
            json::field("validUntil", &S::validUntil),
            json::field("title", &S::title),
            json::field<json::DateTodayWhenAbsent>("tripDate", &S::tripDate),
            json::field("departureTime", &S::departureTime),
            json::field("arrivalTime", &S::arrivalTime),
            json::field("from", &S::from),
            json::field("to", &S::to),
            json::field("hasReturn", &S::hasReturn),
            json::field("returnDate", &S::returnDate),
            json::field("returnDepartureTime", &S::returnDepartureTime),
            json::field("returnArrivalTime", &S::returnArrivalTime),
            json::field("passengers", &S::passengers),
            json::field("vehicles", &S::vehicles),
            json::field("vehicleCategoryId", &S::vehicleCategoryId),
            json::field("kilometers", &S::kilometers),
            json::field("priceExclTax", &S::priceExclTax),
            json::field("vatRate", &S::vatRate),
            json::field("notes", &S::notes),
            json::field("segmentIds", &S::segmentIds),
        };
    }
    [[nodiscard]] static json::Result<Quote> from_json(json::Reader& r);
    /// The record as a request body.
    [[nodiscard]] static api::Request to_json(api::Request req, const Quote& body);
    friend bool operator==(const Quote&, const Quote&) = default;
};

/// One subcontractor's total in the monthly subcontracting statement.
struct SubcontractTotalDto {
    Uuid subcontractorId;
    std::string subcontractor;
    std::int32_t services = 0;
    double amount = 0.0;
    std::int32_t unpriced = 0;
    double margin = 0.0;

    static constexpr std::string_view json_name = "SubcontractTotalDto";
    template <class S = SubcontractTotalDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("subcontractorId", &S::subcontractorId),
            json::field("subcontractor", &S::subcontractor),
            json::field("services", &S::services),
            json::field("amount", &S::amount),
            json::field("unpriced", &S::unpriced),
            json::field("margin", &S::margin),
        };
    }
    [[nodiscard]] static json::Result<SubcontractTotalDto> from_json(json::Reader& r);
    friend bool operator==(const SubcontractTotalDto&, const SubcontractTotalDto&) = default;
};

}  // namespace melvora

MELVORA_JSON_EXTERN(melvora::Establishment)
MELVORA_JSON_EXTERN(melvora::Customer)
MELVORA_JSON_EXTERN(melvora::Subcontractor)
MELVORA_JSON_EXTERN(melvora::ServiceContract)
MELVORA_JSON_EXTERN(melvora::InvoiceLine)
MELVORA_JSON_EXTERN(melvora::InvoiceReminder)
MELVORA_JSON_EXTERN(melvora::Invoice)
MELVORA_JSON_EXTERN(melvora::Quote)
MELVORA_JSON_EXTERN(melvora::SubcontractTotalDto)
