#pragma once
/// Tasks of the record screens: saves and deletes of business records, the quote follow-ups,
/// the invoice status change, the regular billing run and the document downloads. Each sends
/// one request and ends with exactly one message.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/runtime/write_job.hpp"
#include "app/tasks/session_tasks.hpp"
#include "api/endpoints/payroll.hpp"
#include "api/endpoints/user_message_calls.hpp"
#include "app/message/payloads.hpp"
#include "json/codec.hpp"
#include "records/commerce.hpp"
#include "records/fleet.hpp"
#include "records/regular_services.hpp"
#include "records/staff.hpp"
#include "util/dates.hpp"

namespace melvora::app {

/// POST "api/{resource}" (new record) or PUT "api/{resource}/{id}" (existing one), no version
/// header; answers `RecordSaved` with the resource, the id read from the reply and `text`.
[[nodiscard]] WriteJob task_save_driver(Client c, Driver record, bool existing);
[[nodiscard]] WriteJob task_save_vehicle(Client c, Vehicle record, bool existing);
[[nodiscard]] WriteJob task_save_customer(Client c, Customer record, bool existing);
[[nodiscard]] WriteJob task_save_subcontractor(Client c, Subcontractor record, bool existing);
[[nodiscard]] WriteJob task_save_contract(Client c, ServiceContract record, bool existing);
[[nodiscard]] WriteJob task_save_quote(Client c, Quote record, bool existing);
[[nodiscard]] WriteJob task_save_segment(Client c, Segment record, bool existing);
[[nodiscard]] WriteJob task_save_establishment(Client c, Establishment record, bool existing);
[[nodiscard]] WriteJob task_save_vehicle_category(Client c, VehicleCategory record, bool existing);

/// DELETE "api/{resource}/{id}"; answers `TaskDone` with `text`.
[[nodiscard]] WriteJob task_delete_record(Client c, std::string resource, Uuid id, std::string text);

/// POST "api/quotes/{id}/mission" for `quote` (as listed); answers `MissionCreated` with the quote
/// as the server answered it, read over `quote`.
[[nodiscard]] WriteJob task_create_mission_from_quote(Client c, Quote quote);
/// POST "api/quotes/{id}/invoice"; answers `TaskDone` with "Facture {number} créée", the
/// number read from the reply.
[[nodiscard]] WriteJob task_invoice_quote(Client c, Uuid quote_id);

/// PUT "api/invoices/{id}" with the whole invoice; answers `TaskDone` with
/// "Facture {number} mise à jour", the number as sent.
[[nodiscard]] WriteJob task_save_invoice(Client c, Invoice invoice);
/// POST "api/invoices/regular?year=&month="; answers `RegularBillingDone`.
[[nodiscard]] WriteJob task_run_regular_billing(Client c, std::int32_t year, std::uint32_t month);

/// GET the path; answers `FileDownloaded` with `name` and the body as received.
[[nodiscard]] Task task_download(Client c, std::string path, std::string name);
/// GET "api/collective-tickets?date={day}"; answers `FileDownloaded` with
/// "billets-collectifs-{day}.pdf".
[[nodiscard]] Task task_download_all_collective_tickets(Client c, Date day);
/// GET "api/segments/{id}/collective-ticket?date={day}"; answers `FileDownloaded` with
/// "billet-collectif.pdf".
[[nodiscard]] Task task_download_collective_ticket(Client c, Uuid segment_id, Date day);
/// GET "api/subcontracting/order?subcontractorId=&from=&to="; answers `FileDownloaded` with `name`.
[[nodiscard]] Task task_download_subcontracting_order(Client c, Uuid subcontractor_id, Date from, Date to,
                                                      std::string name);
/// POST "api/invoices/{id}/remind"; answers `InvoiceReminded` with "relance-facture.pdf".
[[nodiscard]] WriteJob task_send_invoice_reminder(Client c, Uuid invoice_id);

/// The suggested name made one file name that every file system takes: separators and the
/// characters file systems refuse become "_", as do trailing dots and spaces (so "." and ".."
/// never name a folder); a reserved device name (CON, NUL, COM1…) gets a leading "_"; an
/// empty name becomes "document".
[[nodiscard]] std::filesystem::path export_file_name(std::string_view name);

/// Writes the bytes under their sanitised name into the program's private temporary folder,
/// replacing a file of that name, then opens it with `open`; answers `FileExported` with
/// "Exporté et ouvert : {name}" (the suggested name), or the system's error text.
[[nodiscard]] Task task_export_and_open(DownloadedFile file, std::function<void(const std::string&)> open);

/// One edited leave balance as sent: days entitled (null when unreadable) and carried over.
struct LeaveBalanceInput {
    Uuid driverId;
    std::optional<double> entitled;
    double carriedOver = 0.0;

    static constexpr std::string_view json_name = "LeaveBalanceInput";
    static constexpr auto json_fields() {
        using S = LeaveBalanceInput;
        return json::Fields{
            json::field("driverId", &S::driverId),
            json::field("entitled", &S::entitled),
            json::field("carriedOver", &S::carriedOver),
        };
    }
};

/// PUT "api/payroll/leaves?year="; answers `TaskDone` with "Soldes de congés mis à jour".
[[nodiscard]] WriteJob task_save_leave_balances(Client c, std::vector<LeaveBalanceInput> rows, std::int32_t year);
/// PUT "api/payroll/rules", then, when accepted, PUT "api/payroll/leaves/rules"; answers
/// `TaskDone` with "Règles de primes et de congés enregistrées" or the first error.
[[nodiscard]] WriteJob task_save_payroll_rules(Client c, AllowanceRulesDto allowances, LeaveRulesDto leave);

/// POST "api/users" without `id` (the password travels in the body), else PUT "api/users/{id}"
/// and then, when a password is given, PUT "api/users/{id}/password" with the same id; answers
/// `RecordSaved` for "users" with "Compte utilisateur enregistré" and the account's id (the
/// created one read from the reply), or the first error; a password change the server refuses,
/// or whose reply is lost, after the update leaves the update accepted, with a warning
/// (`RecordSaved::partly`). The passwords the task holds are wiped once sent.
[[nodiscard]] WriteJob task_save_user(Client c, UserInput input, std::optional<Uuid> id);
/// DELETE "api/users/{id}"; answers `TaskDone` with "Compte supprimé".
[[nodiscard]] WriteJob task_delete_user(Client c, Uuid id);
/// DELETE "api/messages/{id}"; answers `TaskDone` with "Message supprimé".
[[nodiscard]] WriteJob task_delete_driver_message(Client c, Uuid id);

/// The pre-payroll CSV: a header line, then one line per driver, ";" between cells, LF line
/// ends, no byte-order mark.
[[nodiscard]] std::string prepayroll_csv(const PayrollDto& payroll);

/// The sales journal's period: the first and the last day of the month.
[[nodiscard]] std::pair<Date, Date> sales_journal_period(std::int32_t year, std::uint32_t month, const Date& fallback);
/// The purchase order's period: the first day of the month and thirty days later.
[[nodiscard]] std::pair<Date, Date> purchase_order_period(std::int32_t year, std::uint32_t month, const Date& fallback);
/// "bon-de-commande-{year}-{month:02}.pdf".
[[nodiscard]] std::string purchase_order_name(std::int32_t year, std::uint32_t month);

}  // namespace melvora::app
