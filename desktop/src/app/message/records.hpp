#pragma once
/// Messages of one group; message.hpp says how they become a `Message`.

#include <any>

#include "app/message/message.hpp"
#include "app/message/op_key.hpp"
#include "app/message/payloads.hpp"

namespace melvora::app {

struct DriversLoaded {
    api::ApiResult<std::vector<Driver>> result;
};
struct SelectDriver {
    std::optional<Uuid> id;
};
struct DriverFieldChanged {
    std::string key;
    std::string text;
};
struct SetDriverActive {
    bool value = false;
};
struct SaveDriver {
    /// The record of the form it was pressed on; none: a new record.
    std::optional<Uuid> id{};
    [[nodiscard]] Confirms op() const { return id ? Confirms::of("drivers", *id) : Confirms::of("drivers"); }
};
struct DeleteDriver {
    Uuid id;
    [[nodiscard]] Deletes op() const { return Deletes::of("drivers.delete", id); }
};
struct VehiclesLoaded {
    api::ApiResult<std::vector<Vehicle>> result;
};
struct SelectVehicle {
    std::optional<Uuid> id;
};
struct VehicleFieldChanged {
    std::string key;
    std::string text;
};
struct SelectVehicleEnergy {
    std::string text;
};
struct SelectVehicleStatus {
    std::string text;
};
struct SaveVehicle {
    /// The record of the form it was pressed on; none: a new record.
    std::optional<Uuid> id{};
    [[nodiscard]] Confirms op() const { return id ? Confirms::of("vehicles", *id) : Confirms::of("vehicles"); }
};
struct DeleteVehicle {
    Uuid id;
    [[nodiscard]] Deletes op() const { return Deletes::of("vehicles.delete", id); }
};
struct CustomersLoaded {
    api::ApiResult<std::vector<Customer>> result;
};
struct SelectCustomer {
    std::optional<Uuid> id;
};
struct CustomerFieldChanged {
    std::string key;
    std::string text;
};
struct SaveCustomer {
    /// The record of the form it was pressed on; none: a new record.
    std::optional<Uuid> id{};
    [[nodiscard]] Confirms op() const { return id ? Confirms::of("customers", *id) : Confirms::of("customers"); }
};
struct DeleteCustomer {
    Uuid id;
    [[nodiscard]] Deletes op() const { return Deletes::of("customers.delete", id); }
};
struct SubcontractorsLoaded {
    api::ApiResult<SubcontractorsAndStatement> result;
};
struct SelectSubcontractor {
    std::optional<Uuid> id;
};
struct SubcontractorFieldChanged {
    std::string key;
    std::string text;
};
struct SetSubcontractorActive {
    bool value = false;
};
struct SaveSubcontractor {
    /// The record of the form it was pressed on; none: a new record.
    std::optional<Uuid> id{};
    [[nodiscard]] Confirms op() const { return id ? Confirms::of("subcontractors", *id) : Confirms::of("subcontractors"); }
};
struct DeleteSubcontractor {
    Uuid id;
    [[nodiscard]] Deletes op() const { return Deletes::of("subcontractors.delete", id); }
};
struct SegmentsLoaded {
    api::ApiResult<std::vector<Segment>> result;
};
struct SelectSegment {
    std::optional<Uuid> id;
};
struct SegmentFieldChanged {
    std::string key;
    std::string text;
};
struct SelectSegmentActivity {
    std::string text;
};
struct SelectSegmentWeekdays {
    std::string text;
};
struct SaveSegment {
    /// The record of the form it was pressed on; none: a new record.
    std::optional<Uuid> id{};
    [[nodiscard]] Confirms op() const { return id ? Confirms::of("segments", *id) : Confirms::of("segments"); }
};
struct DeleteSegment {
    Uuid id;
    [[nodiscard]] Deletes op() const { return Deletes::of("segments.delete", id); }
};
struct DownloadCollectiveTickets {};
struct ContractsLoaded {
    api::ApiResult<std::vector<ServiceContract>> result;
};
struct SelectContract {
    std::optional<Uuid> id;
};
struct ContractFieldChanged {
    std::string key;
    std::string text;
};
struct SelectContractCustomer {
    std::uint64_t index = 0;
};
struct SelectContractBilling {
    std::string text;
};
struct SaveContract {
    /// The record of the form it was pressed on; none: a new record.
    std::optional<Uuid> id{};
    [[nodiscard]] Confirms op() const { return id ? Confirms::of("contracts", *id) : Confirms::of("contracts"); }
};
struct DeleteContract {
    Uuid id;
    [[nodiscard]] Deletes op() const { return Deletes::of("contracts.delete", id); }
};
struct QuotesLoaded {
    api::ApiResult<std::vector<Quote>> result;
};
struct SelectQuote {
    std::optional<Uuid> id;
};
struct QuoteFieldChanged {
    std::string key;
    std::string text;
};
struct SelectQuoteCustomer {
    std::uint64_t index = 0;
};
struct SelectQuoteStatus {
    std::string text;
};
struct SaveQuote {
    /// The record of the form it was pressed on; none: a new record.
    std::optional<Uuid> id{};
    [[nodiscard]] Confirms op() const { return id ? Confirms::of("quotes", *id) : Confirms::of("quotes"); }
};
/// Creates the quote's mission (a service) and changes the quote: accepted, linked to it.
struct CreateMissionFromQuote {
    Uuid id;
    [[nodiscard]] CreatesChanging op() const { return CreatesChanging::of("quotes.mission", id); }
};
/// The quote as the server answered the mission (read over the quote as listed).
struct MissionCreated {
    api::ApiResult<Quote> result;
    [[nodiscard]] WriteOutcome outcome() const { return WriteOutcome::of(result, "Mission créée au planning"); }
};
struct InvoiceQuote {
    Uuid id;
    [[nodiscard]] Creates op() const { return Creates::of("quotes.invoice", id); }
};
struct DownloadQuotePdf {
    Uuid id;
};
struct InvoicesLoaded {
    api::ApiResult<std::vector<Invoice>> result;
};
struct RunRegularBilling {
    [[nodiscard]] Creates op() const { return Creates::of("invoices.regular"); }
};
struct RegularBillingDone {
    api::ApiResult<RegularBillingReportDto> result;
    [[nodiscard]] WriteOutcome outcome() const {
        if (!result) return WriteOutcome::failed(result.error());
        return WriteOutcome::done(std::to_string(result->invoices) + " brouillon(s) créé(s) (" +
                                  std::to_string(result->services) + " services)");
    }
};
struct DownloadInvoicePdf {
    Uuid id;
};
/// Issues a payment reminder of the invoice: the server adds it to the invoice and answers its PDF.
struct SendInvoiceReminder {
    Uuid id;
    [[nodiscard]] Confirms op() const { return Confirms::of("invoices.remind", id); }
};
/// The reminder's PDF ("relance-facture.pdf").
struct InvoiceReminded {
    api::ApiResult<DownloadedFile> result;
    [[nodiscard]] WriteOutcome outcome() const { return WriteOutcome::of(result, ""); }
};
struct SetInvoiceStatus {
    std::string status;
    Uuid invoice_id;
    [[nodiscard]] Confirms op() const { return Confirms::of("invoices.status", invoice_id); }
};
struct ExportSalesJournal {};
struct DeleteQuote {
    Uuid id;
    [[nodiscard]] Deletes op() const { return Deletes::of("quotes.delete", id); }
};
struct DeleteInvoiceDraft {
    Uuid id;
    [[nodiscard]] Deletes op() const { return Deletes::of("invoices.delete", id); }
};
struct SelectDriverEstablishment {
    std::optional<Uuid> id;
};
struct SelectDriverDefaultVehicle {
    std::optional<Uuid> id;
};
struct SelectVehicleFormCategory {
    std::optional<Uuid> id;
};
struct SetQuoteRoundTrip {
    bool value = false;
};
struct SelectQuoteCategory {
    std::optional<Uuid> id;
};
struct EstimateQuote {};
struct SegmentPickChanged {
    std::string key;
    std::optional<Uuid> id;
};
struct SetCollectiveTicketRequired {
    bool value = false;
};
/// The end of a record save: the collection, the confirmation and the id the server kept.
struct RecordSaved {
    std::string resource;
    std::string text;
    api::ApiResult<Uuid> result;
    /// The record the server saved, as its reply read (empty when the reply named no id).
    std::any record = {};
    /// A save done in part (an account updated, its new password refused): the warning said in
    /// place of `text`.
    std::string partly = {};
    [[nodiscard]] WriteOutcome outcome() const {
        if (result && !partly.empty()) return WriteOutcome::partly(partly);
        return WriteOutcome::of(result, text);
    }
};

/// The 68 messages of this group, in declaration order.
using RecordsMessage = std::variant<
    DriversLoaded,
    SelectDriver,
    DriverFieldChanged,
    SetDriverActive,
    SaveDriver,
    DeleteDriver,
    VehiclesLoaded,
    SelectVehicle,
    VehicleFieldChanged,
    SelectVehicleEnergy,
    SelectVehicleStatus,
    SaveVehicle,
    DeleteVehicle,
    CustomersLoaded,
    SelectCustomer,
    CustomerFieldChanged,
    SaveCustomer,
    DeleteCustomer,
    SubcontractorsLoaded,
    SelectSubcontractor,
    SubcontractorFieldChanged,
    SetSubcontractorActive,
    SaveSubcontractor,
    DeleteSubcontractor,
    SegmentsLoaded,
    SelectSegment,
    SegmentFieldChanged,
    SelectSegmentActivity,
    SelectSegmentWeekdays,
    SaveSegment,
    DeleteSegment,
    DownloadCollectiveTickets,
    ContractsLoaded,
    SelectContract,
    ContractFieldChanged,
    SelectContractCustomer,
    SelectContractBilling,
    SaveContract,
    DeleteContract,
    QuotesLoaded,
    SelectQuote,
    QuoteFieldChanged,
    SelectQuoteCustomer,
    SelectQuoteStatus,
    SaveQuote,
    CreateMissionFromQuote,
    MissionCreated,
    InvoiceQuote,
    DownloadQuotePdf,
    InvoicesLoaded,
    RunRegularBilling,
    RegularBillingDone,
    DownloadInvoicePdf,
    SendInvoiceReminder,
    InvoiceReminded,
    SetInvoiceStatus,
    ExportSalesJournal,
    DeleteQuote,
    DeleteInvoiceDraft,
    SelectDriverEstablishment,
    SelectDriverDefaultVehicle,
    SelectVehicleFormCategory,
    SetQuoteRoundTrip,
    SelectQuoteCategory,
    EstimateQuote,
    SegmentPickChanged,
    SetCollectiveTicketRequired,
    RecordSaved>;

template <class T>
    requires is_alternative_v<T, RecordsMessage>
struct message_group_of<T> : group_member<T, RecordsMessage, MessageGroup::Records> {};

struct App;
class Task;
/// The update step of this group, in `app/update/records/records.cpp`.
Task update_records(App& app, Message m);

}  // namespace melvora::app
