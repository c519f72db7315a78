/*
 * Builds the jobs that save, delete, bill, download and export the records of the application,
 * with a few helpers for file names and periods. A job's lambda owns its arguments, makes its API
 * calls in order and answers with one message holding either the result or the error. Plain
 * records share `save_record`, and server documents mostly go through `task_download`, whose bytes
 * a `DownloadedFile` carries; `task_export_and_open` takes such a file and writes it to disk. Two
 * saves, the user account and the payroll rules, take two calls and can therefore end half done,
 * which their messages report.
 */
#include "app/tasks/record_tasks.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <utility>

#include "api/calls.hpp"
#include "api/endpoints/downloads.hpp"
#include "api/endpoints/paths.hpp"
#include "app/message/payroll.hpp"
#include "app/message/records.hpp"
#include "app/message/results.hpp"
#include "app/tasks/saved_reply.hpp"
#include "app/tasks/screen_tasks.hpp"
#include "app/tasks/settings_tasks.hpp"
#include "app/tasks/task_log.hpp"
#include "platform/platform.hpp"
#include "records/operations_replies.hpp"

namespace melvora::app {

namespace {

/// One create or replace of a record; the reply is read over the record sent.
template <class T>
WriteJob save_record(std::string name, Client c, std::string resource, T record, bool existing, std::string text) {
    // `T` needs an `id` and must be a type `send_record` accepts. `existing` alone picks the call,
    // not the id: a driver goes by PUT to "api/drivers/{id}" when true, by POST to "api/drivers"
    // when false.
    return write_job(std::move(name), [c = std::move(c), resource = std::move(resource), record = std::move(record),
                                       existing, text = std::move(text)]() -> Message {
        auto reply = existing ? api::send_record(*c, "PUT", "api/" + resource + "/" + record.id.to_string(), record)
                              : api::send_record(*c, "POST", "api/" + resource, record);
        // The failure still carries the resource and the text, so the message says which save it
        // answers.
        if (!reply) return RecordSaved{resource, text, failure(std::move(reply).error())};
        // A server that leaves the id out of its reply keeps the one sent.
        const Uuid id = reply->id.is_nil() ? record.id : reply->id;
        // `id` was copied out above because the reply is moved from here.
        return RecordSaved{resource, text, id, saved_reply(std::move(*reply))};
    });
}

// Copies the body byte for byte; it may be binary and hold zeros, so its length comes from the
// string, not from a terminator.
DownloadedFile as_file(std::string name, const std::string& body) {
    return DownloadedFile{std::move(name), std::vector<std::uint8_t>(body.begin(), body.end())};
}

}  // namespace

// In this wrapper and those below, the resource word is both the segment of the API path and the
// name `RecordSaved` carries, so changing it changes both.
WriteJob task_save_driver(Client c, Driver record, bool existing) {
    return save_record("task_save_driver", std::move(c), "drivers", std::move(record), existing, "Conducteur enregistré");
}
WriteJob task_save_vehicle(Client c, Vehicle record, bool existing) {
    return save_record("task_save_vehicle", std::move(c), "vehicles", std::move(record), existing, "Véhicule enregistré");
}
WriteJob task_save_customer(Client c, Customer record, bool existing) {
    return save_record("task_save_customer", std::move(c), "customers", std::move(record), existing, "Client enregistré");
}
WriteJob task_save_subcontractor(Client c, Subcontractor record, bool existing) {
    return save_record("task_save_subcontractor", std::move(c), "subcontractors", std::move(record), existing,
                       "Sous-traitant enregistré");
}
WriteJob task_save_contract(Client c, ServiceContract record, bool existing) {
    return save_record("task_save_contract", std::move(c), "contracts", std::move(record), existing, "Contrat enregistré");
}
WriteJob task_save_quote(Client c, Quote record, bool existing) {
    return save_record("task_save_quote", std::move(c), "quotes", std::move(record), existing, "Devis enregistré");
}
WriteJob task_save_segment(Client c, Segment record, bool existing) {
    return save_record("task_save_segment", std::move(c), "segments", std::move(record), existing, "Segment enregistré");
}

WriteJob task_save_establishment(Client c, Establishment record, bool existing) {
    return save_record("task_save_establishment", std::move(c), "establishments", std::move(record), existing,
                       "Établissement enregistré");
}
WriteJob task_save_vehicle_category(Client c, VehicleCategory record, bool existing) {
    return save_record("task_save_vehicle_category", std::move(c), "vehicle-categories", std::move(record), existing,
                       "Catégorie de véhicule enregistrée");
}

WriteJob task_delete_record(Client c, std::string resource, Uuid id, std::string text) {
    // `resource` is copied into the lambda, not moved: the order in which the two arguments are
    // evaluated is not fixed, and a move could empty it before the job's name is built.
    return write_job("task_delete_" + resource, [c = std::move(c), resource, id, text = std::move(text)]() -> Message {
        auto done = api::api_delete(*c, resource, id);
        if (!done) return TaskDone{failure(std::move(done).error())};
        return TaskDone{text};
    });
}

WriteJob task_create_mission_from_quote(Client c, Quote quote) {
    // The whole quote is kept, not its id alone, because `post_empty_over` takes it along with the
    // path.
    return write_job("task_create_mission_from_quote", [c = std::move(c), quote = std::move(quote)]() -> Message {
        const std::string path = "api/quotes/" + quote.id.to_string() + "/mission";
        return MissionCreated{api::post_empty_over(*c, path, quote)};
    });
}

WriteJob task_invoice_quote(Client c, Uuid quote_id) {
    return write_job("task_invoice_quote", [c = std::move(c), quote_id]() -> Message {
        auto reply = api::post_empty<Invoice>(*c, "api/quotes/" + quote_id.to_string() + "/invoice");
        if (!reply) return TaskDone{failure(std::move(reply).error())};
        // The number is read from the reply: only the quote's id is known before the call.
        return TaskDone{"Facture " + reply->number + " créée"};
    });
}

WriteJob task_save_invoice(Client c, Invoice invoice) {
    return write_job("task_save_invoice", [c = std::move(c), invoice = std::move(invoice)]() -> Message {
        auto reply = api::put_json<Invoice>(*c, "api/invoices/" + invoice.id.to_string(), invoice);
        if (!reply) return TaskDone{failure(std::move(reply).error())};
        // Here the text uses the number of the invoice sent; the reply serves only to tell success
        // from failure.
        return TaskDone{"Facture " + invoice.number + " mise à jour"};
    });
}

WriteJob task_run_regular_billing(Client c, std::int32_t year, std::uint32_t month) {
    // The values go in as given, without padding or a range check: March 2025 gives
    // "year=2025&month=3".
    std::string path = "api/invoices/regular?year=" + std::to_string(year) + "&month=" + std::to_string(month);
    return write_job("task_run_regular_billing", [c = std::move(c), path = std::move(path)]() -> Message {
        return RegularBillingDone{api::post_empty<RegularBillingReportDto>(*c, path)};
    });
}

// `path` is the API path to read, `name` the file name that travels with the bytes. The whole body
// is held in memory before the message is made.
Task task_download(Client c, std::string path, std::string name) {
    return job("task_download", [c = std::move(c), path = std::move(path), name = std::move(name)]() -> Message {
        auto body = api::api_download(*c, path);
        if (!body) return FileDownloaded{failure(std::move(body).error())};
        return FileDownloaded{as_file(name, *body)};
    });
}

Task task_download_all_collective_tickets(Client c, Date day) {
    return task_download(std::move(c), api::collective_tickets_path(day),
                         "billets-collectifs-" + day.to_string() + ".pdf");
}

Task task_download_collective_ticket(Client c, Uuid segment_id, Date day) {
    return task_download(std::move(c), api::segment_collective_ticket_path(segment_id, day), "billet-collectif.pdf");
}

Task task_download_subcontracting_order(Client c, Uuid subcontractor_id, Date from, Date to, std::string name) {
    return task_download(std::move(c), api::subcontracting_order_path(subcontractor_id, from, to), std::move(name));
}

WriteJob task_send_invoice_reminder(Client c, Uuid invoice_id) {
    return write_job("task_send_invoice_reminder", [c = std::move(c), invoice_id]() -> Message {
        const std::string path = "api/invoices/" + invoice_id.to_string() + "/remind";
        // The steps are spelled out because the reply is a document, not JSON: the request is
        // prepared, authorized, then sent with its status checked.
        auto reply = api::detail::send_checked(*c, c->authorize(api::detail::prepare(*c, "POST", path)));
        if (!reply) return InvoiceReminded{failure(std::move(reply).error())};
        // The status can be good while the body broke off; without this test a cut document would
        // be handed over as complete.
        if (reply->body_error) return InvoiceReminded{failure(api::ApiError::unreachable(*reply->body_error))};
        return InvoiceReminded{as_file("relance-facture.pdf", reply->body)};
    });
}

WriteJob task_save_user(Client c, UserInput input, std::optional<Uuid> id) {
    // `mutable` lets the job wipe the password in its own captured copy of the input.
    return write_job("task_save_user", [c = std::move(c), input = std::move(input), id]() mutable -> Message {
        const std::string text = "Compte utilisateur enregistré";
        // Each way out of the job goes through this helper, so the password is wiped on success
        // and on failure alike. It must be called after the last use of the password, as it is
        // below.
        auto done = [&](api::ApiResult<Uuid> r) {
            if (input.password) wipe_secret(*input.password);
            return RecordSaved{"users", text, std::move(r)};
        };
        // Without an id the account is created in one call with the whole input, so there is no
        // second step for the password as there is for an update.
        if (!id) {
            auto created = api::api_create_user(*c, input);
            if (!created) return done(failure(std::move(created).error()));
            return done(created->id);
        }
        auto updated = api::api_update_user(*c, *id, input);
        if (!updated) return done(failure(std::move(updated).error()));
        // An update without a password skips the second call and leaves the current one as it is.
        if (input.password) {
            auto changed = api::api_set_user_password(*c, *id, *input.password);
            // The account is updated either way: a password refused, or whose reply was lost, is
            // a save done in part. A session that ended stays a failure, for the session's handling.
            if (!changed) {
                api::ApiError e = std::move(changed).error();
                // Refused means the server answered no, so the old password still holds. Lost
                // means no readable answer came, so the change may have been made; the two cases
                // get different texts below.
                const bool refused = e.kind == api::ApiError::Server || e.kind == api::ApiError::EditConflict;
                const bool lost = e.kind == api::ApiError::Unreachable || e.kind == api::ApiError::BadJson;
                if (!refused && !lost) return done(failure(std::move(e)));
                // Reported as a save that succeeded, with the account's id, and `partly` tells
                // what is missing.
                RecordSaved saved = done(*id);
                std::string why = e.fmt();
                // Another sentence follows, so the reason gets a full stop unless it already ends
                // with one.
                if (!why.ends_with('.')) why += '.';
                saved.partly = text + (refused ? ", mais le mot de passe n'a pas été changé : "
                                               : ", mais le mot de passe n'a peut-être pas été changé : ") +
                               why + " Saisissez-le de nouveau.";
                return saved;
            }
        }
        return done(*id);
    });
}

WriteJob task_delete_user(Client c, Uuid id) {
    return write_job("task_delete_user", [c = std::move(c), id]() -> Message {
        auto done = api::api_delete_user(*c, id);
        if (!done) return TaskDone{failure(std::move(done).error())};
        return TaskDone{std::string("Compte supprimé")};
    });
}

WriteJob task_delete_driver_message(Client c, Uuid id) {
    return write_job("task_delete_driver_message", [c = std::move(c), id]() -> Message {
        auto done = api::api_delete_driver_message(*c, id);
        if (!done) return TaskDone{failure(std::move(done).error())};
        return TaskDone{std::string("Message supprimé")};
    });
}

WriteJob task_save_leave_balances(Client c, std::vector<LeaveBalanceInput> rows, std::int32_t year) {
    return write_job("task_save_leave_balances", [c = std::move(c), rows = std::move(rows), year]() -> Message {
        // All the rows go in one request for the given year, so there is one answer for the whole
        // list.
        auto reply = api::put_json<LeaveBalancesDto>(*c, "api/payroll/leaves?year=" + std::to_string(year), rows);
        if (!reply) return PayrollSaved{false, failure(std::move(reply).error())};
        return PayrollSaved{false, std::string("Soldes de congés mis à jour")};
    });
}

WriteJob task_save_payroll_rules(Client c, AllowanceRulesDto allowances, LeaveRulesDto leave) {
    return write_job("task_save_payroll_rules", [c = std::move(c), allowances, leave]() -> Message {
        // The order matters: the leave rules are sent only once the allowances are accepted, so a
        // failure here is a plain one, without a `BatchPart`.
        auto first = api::put_json<AllowanceRulesDto>(*c, "api/payroll/rules", allowances);
        if (!first) return PayrollSaved{true, failure(std::move(first).error())};
        auto second = api::put_json<LeaveRulesDto>(*c, "api/payroll/leaves/rules", leave);
        // The allowances saved stay so: a write done in part.
        if (!second)
            return PayrollSaved{true, failure(std::move(second).error()), BatchPart{{"allowance-rules"}, "leave-balances", "Règles de congés", 2}};
        return PayrollSaved{true, std::string("Règles de primes et de congés enregistrées")};
    });
}

// Turns any name into a single path component that Windows accepts: "a/b:c.pdf" becomes
// "a_b_c.pdf". Since separators are replaced, the result cannot point into another folder.
std::filesystem::path export_file_name(std::string_view name) {
    std::string out;
    out.reserve(name.size() + 1);
    for (char c : name) {
        const auto b = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass unchanged, so the accented letters of a UTF-8 name stay whole.
        const bool refused = b < 0x20 || b == 0x7F || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos;
        out.push_back(refused ? '_' : c);
    }
    // Windows drops dots and spaces at the end of a name. "rapport. " becomes "rapport__", and
    // ".." becomes "__", so it no longer means the parent folder.
    for (std::size_t i = out.size(); i > 0 && (out[i - 1] == '.' || out[i - 1] == ' '); --i) out[i - 1] = '_';
    if (out.empty()) out = "document";
    // Windows keeps device names whatever their extension or letter case: "nul.pdf" is NUL.
    std::string stem = out.substr(0, out.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    // Only ASCII letters are raised, whatever the locale; that is enough for the device names
    // compared below.
    for (char& c : stem) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    static constexpr std::array<std::string_view, 4> kDevices{"CON", "PRN", "AUX", "NUL"};
    bool reserved = std::find(kDevices.begin(), kDevices.end(), stem) != kDevices.end();
    // Covers the numbered ports: "com1.txt" has the stem "COM1" and is written as "_com1.txt".
    // "COM10" has five characters and is left alone.
    if (stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '0' && stem[3] <= '9')
        reserved = true;
    if (reserved) out.insert(out.begin(), '_');
    // Through `u8string` the path is read as UTF-8; a plain `std::string` would be read in the
    // system's code page on Windows and could spoil accents.
    const std::u8string u8(out.begin(), out.end());
    return std::filesystem::path(u8);
}

Task task_export_and_open(DownloadedFile file, std::function<void(const std::string&)> open) {
    return job("task_export_and_open", [file = std::move(file), open = std::move(open)]() -> Message {
        auto server_error = [](std::string why) {
            return FileExported{failure(api::ApiError::of(api::ApiError::Server, std::move(why)))};
        };
        std::string why;
        // On failure `why` holds the reason, which becomes the text of the error.
        const auto dir = platform::private_temp_folder(&why);
        if (!dir) return server_error(why);
        const auto path = *dir / export_file_name(file.name);
        // A view over the captured file, which lives as long as the job's lambda; nothing is
        // copied for the write.
        const std::string_view bytes(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size());
        // The write must succeed before `open` is called, so a viewer is not started on a missing
        // file.
        if (auto written = platform::write_file_atomically(path, bytes); !written.ok) return server_error(written.error);
        // `open` may be empty, and calling an empty `std::function` throws.
        if (open) {
            // `u8string` gives UTF-8 on each platform, so `open` receives the path in that
            // encoding, not in the Windows code page.
            const std::u8string full = path.u8string();
            open(std::string(full.begin(), full.end()));
        }
        // Shows the name as received, which can differ from the cleaned one on disk.
        return FileExported{"Exporté et ouvert : " + file.name};
    });
}

// First and last day of the month: February 2024 gives the 1st to the 29th. A month that does not
// exist gives `fallback` twice, a period of one day.
std::pair<Date, Date> sales_journal_period(std::int32_t year, std::uint32_t month, const Date& fallback) {
    const auto first = Date::from_ymd(year, month, 1);
    if (!first || month < 1 || month > 12) return {fallback, fallback};
    const auto last = Date::from_ymd(year, month, days_in_month(year, static_cast<int>(month)));
    return {*first, last.value_or(fallback)};
}

// The end is the start plus 30 days, whatever the month's length: January 2025 ends on 31 January,
// April 2025 on 1 May. An invalid month starts at `fallback`.
std::pair<Date, Date> purchase_order_period(std::int32_t year, std::uint32_t month, const Date& fallback) {
    const Date from = Date::from_ymd(year, month, 1).value_or(fallback);
    return {from, add_days(from, 30).value_or(fallback)};
}

std::string purchase_order_name(std::int32_t year, std::uint32_t month) {
    char buf[64];
    // The month is padded to two digits, so names sort by date within a year: March 2025 gives
    // "bon-de-commande-2025-03.pdf".
    std::snprintf(buf, sizeof buf, "bon-de-commande-%d-%02u.pdf", static_cast<int>(year), static_cast<unsigned>(month));
    return buf;
}

}  // namespace melvora::app
