// Business records: drivers, vehicles, customers, subcontractors, segments, contracts, quotes,
// invoices.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "app/chrome/form_fields.hpp"
#include "app/runtime/focus.hpp"
#include "app/state/app.hpp"
#include "app/state/records_state.hpp"
#include "app/message/records.hpp"
#include "app/message/workshop.hpp"
#include "app/tasks/record_tasks.hpp"
#include "app/tasks/settings_tasks.hpp"
#include "app/update/declared_forms.hpp"
#include "app/update/form_text.hpp"
#include "app/update/load_helpers.hpp"
#include "app/message/overloaded.hpp"
#include "app/update/record_writes.hpp"
#include "app/update/selection.hpp"
#include "app/update/record_forms.hpp"
#include "api/endpoints/paths.hpp"
#include "text/date_list.hpp"
#include "text/format.hpp"
#include "util/dates.hpp"

namespace melvora::app {

namespace {

// Callers test for an empty list first, so that the form has no customer_id key at all rather than
// a blank one. The empty text returned here covers a call made without that test.
std::string customer_choice(const App& app) {
    return app.customers.empty() ? std::string() : app.customers.front().id.to_string();
}

}  // namespace

// Builds the starting values of a quote not yet saved, as the text its inputs show. Outward and
// return trips share the selected day, and both legs last an hour and a half: 08:00 to 09:30, then
// 17:00 to 18:30. round_trip is not set, so estimate_quote prices one leg until the flag is
// chosen.
Form new_quote_form(const App& app) {
    Form f;
    const std::string day = text::format_date_dmy(app.selected_date);
    f.fields = {{"status", "Draft"},   {"trip_date", day},   {"return_date", day}, {"dep_time", "08:00"},
                {"arr_time", "09:30"}, {"return_dep", "17:00"}, {"return_arr", "18:30"}, {"vat", "10"},
                {"passengers", "50"},  {"vehicles", "1"}};
    if (!app.customers.empty()) f.fields["customer_id"] = customer_choice(app);
    return f;
}

// Numbers and dates go in as text, like typed values. The first customer is proposed when there is
// one; otherwise the key stays absent.
Form new_contract_form(const App& app) {
    Form f;
    f.fields = {{"starts_on", text::format_date_dmy(app.selected_date)},
                {"billing", "PerService"},
                {"vat_rate", "10.0"},
                {"payment_days", "30"}};
    if (!app.customers.empty()) f.fields["customer_id"] = customer_choice(app);
    return f;
}

namespace {

// Times of day are counted in seconds from midnight, so 8 * kHour stands for 08:00 and a
// difference of two times is a duration in seconds.
constexpr std::int32_t kHour = 3600;

// A missing key, an empty value and a text that is no valid id give the same answer, nullopt, so
// callers have one case of "nothing chosen" to handle. The lookup goes through find because the
// form is const and must not gain a key from being read.
std::optional<Uuid> form_id(const Form& f, const std::string& key) {
    auto it = f.fields.find(key);
    if (it == f.fields.end() || it->second.empty()) return std::nullopt;
    auto id = Uuid::parse(it->second);
    if (!id) return std::nullopt;
    return *id;
}

/// Vehicles × max(km × price per km + hours × price per hour, minimum price), from the chosen
/// category's tariff (the first category when none is chosen).
void estimate_quote(App& app) {
    Form& f = app.quote_form;
    // The fallback to the first category also covers an id that is in the form but matches no
    // loaded category. With no category loaded there is no tariff at all, and the user is told
    // instead of being shown a price of zero.
    const VehicleCategory* cat = find_record(app.vehicle_categories, form_id(f, "category_id"));
    if (!cat && !app.vehicle_categories.empty()) cat = &app.vehicle_categories.front();
    if (!cat) {
        app.push_toast(ToastKind::Warning, "Créez ou sélectionnez une catégorie de véhicule avec tarifs (€/km, €/h).");
        return;
    }
    // The reader goes through the inputs before refuse is asked once, below. Nothing is written to
    // the form until then, so an unreadable value leaves the current price_ht as it was.
    FormReader r;
    // Kept optional: without a distance the kilometre part counts as 0 and the price comes from
    // the hours or the category's minimum.
    std::optional<double> km;
    r.number("km", "Km", f.get("km"), km);
    std::int32_t vehicles = 1;
    r.whole("vehicles", "Véhicules", f.get("vehicles"), vehicles, 1);
    // Empty times count as the form's usual ones.
    std::int32_t dep = 8 * kHour, arr = 9 * kHour, rdep = 17 * kHour, rarr = 18 * kHour;
    r.time("dep_time", "Départ", f.get("dep_time"), dep, dep);
    r.time("arr_time", "Arrivée", f.get("arr_time"), arr, arr);
    const bool round_trip = f.get("round_trip") == "1";
    // The return times are read only for a round trip, so a bad value left in them does not block
    // the estimate of a single leg.
    if (round_trip) {
        r.time("return_dep", "Départ retour", f.get("return_dep"), rdep, rdep);
        r.time("return_arr", "Arrivée retour", f.get("return_arr"), rarr, rarr);
    }
    if (r.refuse(app, "Valeur illisible, estimation impossible")) return;
    // Each leg counts at least one hour.
    auto leg = [](std::int32_t from, std::int32_t to) {
        // Widened to 64 bits before the subtraction, so that the difference cannot overflow.
        const std::int64_t d = static_cast<std::int64_t>(to) - from;
        // A difference of zero or less also counts as one hour. 08:00 to 08:20 gives 1200 s and is
        // raised to 3600; 08:00 to 09:30 gives 5400 s and is kept.
        return d < 3601 ? 3600.0 : static_cast<double>(d);
    };
    const double hours = (leg(dep, arr) + (round_trip ? leg(rdep, rarr) : 0.0)) / 3600.0;
    // Either price may be missing from the tariff and then adds nothing. For 100 km at 2.00 and 3
    // hours at 30.00 this gives 200 + 90 = 290.
    const double by_distance = km.value_or(0.0) * cat->pricePerKm.value_or(0.0) + hours * cat->pricePerHour.value_or(0.0);
    const double minimum = cat->minimumPrice.value_or(0.0);
    // A minimum that is not a number is set aside by name, so the result does not hang on how
    // std::max orders its arguments. With 290 by distance and a minimum of 350, one vehicle costs
    // 350.
    const double per_vehicle = std::isnan(minimum) ? by_distance : std::max(by_distance, minimum);
    // At least one vehicle is counted. Two vehicles at 350 each give 700, written to the form as
    // 700.00.
    const double total = std::max<std::int32_t>(vehicles, 1) * per_vehicle;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", total);
    // The estimate replaces whatever price was in the form. It is marked like a typed value, and
    // nothing goes to the server from here: the price leaves with the next SaveQuote.
    f.fields["price_ht"] = buf;
    f.edited.mark("price_ht");
    app.push_toast(ToastKind::Info, "Estimation HT (" + cat->name + ") : " + buf + " €");
}

// Turns the key of a pick list into the field it fills, so that one message serves six lists. The
// pointer leads into the form passed in and must not outlive it. An unknown key gives null, which
// SegmentPickChanged takes as nothing to do.
std::optional<Uuid>* segment_pick(SegmentForm& f, std::string_view key) {
    if (key == "customer") return &f.customer;
    if (key == "contract") return &f.contract;
    if (key == "subcontractor") return &f.subcontractor;
    if (key == "category") return &f.category;
    if (key == "driver") return &f.driver;
    if (key == "vehicle") return &f.vehicle;
    return nullptr;
}


/// A choice of a form (pick list, flag) made by the user.
template <class F, class T, class V>
Task choose(F& form, std::string_view key, T& field, V&& value) {
    // field must belong to the same form as the mark, and key must be the name under which that
    // form tracks it: nothing here ties the two together. Callers that pass fields["…"] create the
    // entry if it was absent.
    field = std::forward<V>(value);
    form.edited.mark(key);
    return Task::none();
}

// After a create the form takes the id the server kept, so that a second save updates; what the
// save sent is settled, what was typed since stays marked.
void adopt_saved_id(App& app, const std::string& resource, const Uuid& id, const Message& m) {
    // Shared by forms of different types that have an editing_id and edit marks. The id is taken
    // only when the form has none, so a form already on a record is not pointed at another one,
    // and a nil id is never adopted. The marks are settled in either case, after updates as well
    // as creates.
    const auto adopt = [&](auto& form) {
        if (!form.editing_id && !id.is_nil()) form.editing_id = id;
        settle_sent(form.edited, m);
    };
    // A resource with a declared form is finished here. Of the others, only the user account needs
    // more than this, because of its password.
    if (with_declared_form(resource, [&]<class D>() { (void)adopt_declared<D>(app, id, m); })) return;
    if (resource != "users") return;
    // The password that went with the save is not kept on screen; one typed since stays.
    const EditedFields& account = app.user_account_form.edited;
    const SentEdits* sent = sent_edits(m);
    // Worked out before adopt, which settles the very marks this test reads. A password with no
    // pending edit, or one still equal to what was sent, is wiped. One retyped while the save was
    // out differs from what was sent and is kept.
    const bool password_sent = !account.edited("password") || (sent && account.sent_as_is(*sent, "password"));
    adopt(app.user_account_form);
    if (password_sent) wipe_secret(app.user_account_form.fields["password"]);
}

}  // namespace

// Reads the id out of either kind of save reply. Null covers a message of another type, a failed
// save and a nil id alike. The pointer leads into the message, so it must be used before the
// message is moved or destroyed.
const Uuid* saved_id(const Message& m) {
    if (const auto* saved = m.get_if<WorkshopSaved>())
        return saved->result && *saved->result && !(*saved->result)->is_nil() ? &**saved->result : nullptr;
    const auto* saved = m.get_if<RecordSaved>();
    return saved && saved->result && !saved->result->is_nil() ? &*saved->result : nullptr;
}

// A save is held back without a connection object, while the same operation is being written, and
// also while one of its writes is still waiting its turn.
bool save_blocked(const App& app, const OpKey& op) { return !app.api || app.writing(op) || app.write_waits(op); }

// Answers true when the delete must not be sent again, and has then already told the user. Callers
// simply stop, without a toast of their own.
bool delete_already_out(App& app, const Deletes& op) {
    if (!app.writing(op)) return false;
    app.push_toast(ToastKind::Warning, "Suppression non envoyée : celle de cette fiche est déjà en cours. Attendez sa réponse.");
    return true;
}

// Deletes a record of any resource, declared or not. The write is tied to the record's key, so
// that it takes its place among the other writes of that record. For a declared resource it also
// carries what to do to the loaded list once the server accepts.
Task delete_record(App& app, const Deletes& op, std::string resource, const Uuid& id, std::string text) {
    // The connection is tested first, so that no warning about a pending delete is shown when
    // nothing could be sent anyway.
    if (!app.api || delete_already_out(app, op)) return Task::none();
    app.open_form(resource);
    // Gathers, step by step, the record the write concerns, its name and its confirmation. It
    // stays without a confirmation for a resource that has no declared form.
    Within w;
    // A declared collection loses the record once the server took it off; its other writes wait.
    bool declared = false;
    // The body runs with D set to the declaration that matches the resource, and not at all when
    // none does. The flag set inside is what tells the two cases apart afterwards.
    with_declared_form(resource, [&]<class D>() {
        declared = true;
        // Named as its list shows it, for the line that says it waits.
        if (const auto* r = D::list(app).find(id)) w = w.naming(named(D::kind, D::name(*r)));
        // The id is captured by value because the patch runs when the reply comes, long after this
        // call has returned. Until then the record stays in the list, so a refused delete has
        // nothing to put back.
        Confirm gone = Confirm::patch(loaded_channels<D>(), [id](App& a, const Message&) {
            D::list(a).erase(id);
            return true;
        });
        // A read of the list started before it leaves the record out.
        gone.made = [record = record_key<D>(id)](const Message&) { return RecordCopies{{record, RecordGone{}}}; };
        w = w.on_record(record_key<D>(id)).confirming(std::move(gone).laid_by(declared_lay<D>()));
    });
    // Another record waits for its saves under the key they name ("pta:…", "segment-chains:…").
    if (!declared) w = w.on_record(resource + ":" + id.to_string());
    // resource is moved into the task here, so the key built from it has to be ready before this
    // line. For an undeclared resource that key is the resource, a colon and the id, the same
    // shape as the "invoices:" keys used further down.
    return app.start_write(task_delete_record(app.api, std::move(resource), id, std::move(text)), op, std::move(w));
}

// Sends each message to the arm for its type and returns the task to run next, Task::none() when
// the work ends in memory. Loads store lists, selections fill a form, field changes and choices
// edit and mark it, and saves and deletes start writes. Arms get the message by reference, so that
// large results can be moved out of it.
Task update_records(App& app, Message m) {
    return m.visit<RecordsMessage>(
        Arms{
            [&](DriversLoaded& x) { return store_declared<DriverDecl>(app, x.result), Task::none(); },
            [&](VehiclesLoaded& x) { return store_declared<VehicleDecl>(app, x.result), Task::none(); },
            [&](CustomersLoaded& x) { return store_declared<CustomerDecl>(app, x.result), Task::none(); },
            [&](SegmentsLoaded& x) { return store_declared<SegmentDecl>(app, x.result), Task::none(); },
            [&](ContractsLoaded& x) { return store_declared<ContractDecl>(app, x.result), Task::none(); },
            [&](QuotesLoaded& x) { return store_declared<QuoteDecl>(app, x.result), Task::none(); },
            [&](InvoicesLoaded& x) { store(app, x.result, app.invoices, OnError::Drop); return Task::none(); },
            [&](SubcontractorsLoaded& x) {
                // A failed load changes neither the statement nor the list, so what was shown
                // before stays on screen.
                if (!x.result) return Task::none();
                if (x.result->statement) app.put(app.subcontracting_statement, std::move(*x.result->statement));
                // One reply brings both the statement and the subcontractors. The list is moved
                // into an optional because store_declared takes a result in that form, as the
                // other loads hand it over.
                std::optional<std::vector<Subcontractor>> list(std::move(x.result->subcontractors));
                store_declared<SubcontractorDecl>(app, list);
                return Task::none();
            },
            [&](RecordSaved& x) {
                // The toast and the reload came with its outcome; the form adopts the id.
                if (x.result) adopt_saved_id(app, x.resource, *x.result, m);
                return Task::none();
            },

            // Drivers.
            [&](SelectDriver& x) {
                app.palette_open = false;
                app.enter_screen(Screen::Staff);
                // When select_record answers false the form is left as it is: filling it anyway
                // would replace what it shows. The screen has already changed by then. The other
                // records with a form follow the same order of select, fill and focus.
                if (!select_record(app, "drivers", app.driver_form.editing_id, x.id)) return Task::none();
                fill_declared<DriverDecl>(app, x.id);
                return focus_new_record_form(x.id);
            },
            [&](DriverFieldChanged& x) {
                edit_declared<DriverDecl>(app, x.key, std::move(x.text));
                return Task::none();
            },
            [&](SetDriverActive& x) { return choose(app.driver_form, "active", app.driver_form.active, x.value); },
            [&](SelectDriverEstablishment& x) {
                return choose(app.driver_form, "establishment", app.driver_form.establishment, x.id);
            },
            [&](SelectDriverDefaultVehicle& x) {
                return choose(app.driver_form, "default_vehicle", app.driver_form.default_vehicle, x.id);
            },
            [&](SaveDriver&) { return save_declared<DriverDecl>(app); },
            [&](DeleteDriver& x) {
                // Tested before leave_declared, not just inside delete_record, so that the form is
                // not left for a delete that would never start. The deletes of the other declared
                // records repeat this order.
                if (!app.api || app.writing(x.op())) return Task::none();
                leave_declared<DriverDecl>(app, x.id);
                return delete_record(app, x.op(), "drivers", x.id, "Conducteur supprimé");
            },

            // Vehicles.
            [&](SelectVehicle& x) {
                app.palette_open = false;
                app.enter_screen(Screen::Fleet);
                if (!select_record(app, "vehicles", app.vehicle_form.editing_id, x.id)) return Task::none();
                fill_declared<VehicleDecl>(app, x.id);
                return focus_new_record_form(x.id);
            },
            [&](VehicleFieldChanged& x) {
                edit_declared<VehicleDecl>(app, x.key, std::move(x.text));
                return Task::none();
            },
            [&](SelectVehicleEnergy& x) { return choose(app.vehicle_form, "energy", app.vehicle_form.energy, x.text); },
            [&](SelectVehicleStatus& x) { return choose(app.vehicle_form, "status", app.vehicle_form.status, x.text); },
            [&](SelectVehicleFormCategory& x) {
                return choose(app.vehicle_form, "category", app.vehicle_form.category, x.id);
            },
            [&](SaveVehicle&) { return save_declared<VehicleDecl>(app); },
            [&](DeleteVehicle& x) {
                // Same order as for drivers: the guard, then leaving the form, then the delete.
                if (!app.api || app.writing(x.op())) return Task::none();
                leave_declared<VehicleDecl>(app, x.id);
                return delete_record(app, x.op(), "vehicles", x.id, "Véhicule supprimé");
            },

            // Customers.
            [&](SelectCustomer& x) {
                if (!select_record(app, "customers", app.customer_form.editing_id, x.id)) return Task::none();
                fill_declared<CustomerDecl>(app, x.id);
                return focus_new_record_form(x.id);
            },
            [&](CustomerFieldChanged& x) {
                edit_declared<CustomerDecl>(app, x.key, std::move(x.text));
                return Task::none();
            },
            [&](SaveCustomer&) { return save_declared<CustomerDecl>(app); },
            [&](DeleteCustomer& x) {
                if (!app.api || app.writing(x.op())) return Task::none();
                leave_declared<CustomerDecl>(app, x.id);
                return delete_record(app, x.op(), "customers", x.id, "Client supprimé");
            },

            // Quotes.
            [&](SelectQuote& x) {
                if (!select_record(app, "quotes", app.quote_form.editing_id, x.id)) return Task::none();
                fill_declared<QuoteDecl>(app, x.id);
                return focus_new_record_form(x.id);
            },
            [&](QuoteFieldChanged& x) {
                edit_declared<QuoteDecl>(app, x.key, std::move(x.text));
                return Task::none();
            },
            [&](SelectQuoteCustomer& x) {
                // The message carries a position in the customer list, and the form keeps the id
                // found there, so a later reload in another order does not change the choice. A
                // position past the end gives an empty id, meaning no customer.
                const std::string id = x.index < app.customers.size() ? app.customers[x.index].id.to_string() : "";
                return choose(app.quote_form, "customer_id", app.quote_form.fields["customer_id"], id);
            },
            [&](SelectQuoteStatus& x) {
                return choose(app.quote_form, "status", app.quote_form.fields["status"], x.text);
            },
            [&](SelectQuoteCategory& x) {
                // No category becomes an empty text, which form_id reads as nothing chosen; the
                // estimate then uses the first category.
                const std::string id = x.id ? x.id->to_string() : std::string();
                return choose(app.quote_form, "category_id", app.quote_form.fields["category_id"], id);
            },
            [&](SetQuoteRoundTrip& x) {
                // The return date is read again with the flag.
                app.quote_form.edited.mark("return_date");
                // The flag is kept as "1" or an empty text, the form in which estimate_quote tests
                // it. Another spelling of true would price the outward leg alone.
                return choose(app.quote_form, "round_trip", app.quote_form.fields["round_trip"],
                              std::string(x.value ? "1" : ""));
            },
            [&](EstimateQuote&) { estimate_quote(app); return Task::none(); },
            [&](SaveQuote&) { return save_declared<QuoteDecl>(app); },
            [&](DeleteQuote& x) {
                if (!app.api || app.writing(x.op())) return Task::none();
                leave_declared<QuoteDecl>(app, x.id);
                return delete_record(app, x.op(), "quotes", x.id, "Devis supprimé");
            },
            [&](CreateMissionFromQuote& x) {
                // Only the id is taken from the message. The quote itself is put together by the
                // build below, when the write's turn comes, and not at the moment of the press.
                if (!app.api) return Task::none();
                // The reply is read over the quote as accepted last when the mission goes: a save
                // still out is waited for, and what the server leaves out of its reply stays saved.
                WriteBuild build = [id = x.id](App& a) -> std::optional<BuiltWrite> {
                    const std::string key = record_key<QuoteDecl>(id);
                    // The base is looked for in two steps: first from the record's writes and the
                    // loaded list, then from what the declaration can give. The quote is then
                    // copied, since the request needs its own version to change and move.
                    const Quote* base = a.record_base<Quote>(key, a.quotes.find(id));
                    if (!base) base = declared_base<QuoteDecl>(a, id);
                    Quote quote = base ? *base : Quote{};
                    // Set even when a base was found. With no base the request still names the
                    // right quote, though its other fields hold their default values.
                    quote.id = id;
                    // Says how the reply alters the quote that was sent: a successful one replaces
                    // it whole, any other leaves it alone.
                    const auto answered = [](Quote& q, const Message& reply) {
                        if (const auto* done = reply.get_if<MissionCreated>(); done && done->result) q = *done->result;
                    };
                    // Accepted, the quote as the server answered it is the base of its next save, its
                    // list let go or not.
                    Confirm confirm = Confirm::patch(loaded_channels<QuoteDecl>(), [](App& a, const Message& reply) {
                        const auto* done = reply.get_if<MissionCreated>();
                        if (!done || !done->result) return false;
                        // Asked before change_declared, which could alter the answer. The patch
                        // thus reports whether the quote was in the loaded list when the reply
                        // arrived.
                        const bool listed = a.quotes.find(done->result->id) != nullptr;
                        change_declared<QuoteDecl>(a, *done->result);
                        return listed;
                    });
                    confirm = std::move(confirm).sending<Quote>(key, quote, answered);
                    // The quote is moved into the task last, once the confirmation has been given
                    // it.
                    return BuiltWrite{task_create_mission_from_quote(a.api, std::move(quote)), std::move(confirm)};
                };
                // Named by its quote: once it has waited, its toast says which quote it was for.
                Within w = Within{}.on_record(record_key<QuoteDecl>(x.id));
                if (const Quote* shown = declared_base<QuoteDecl>(app, x.id)) w = w.naming(named(QuoteDecl::kind, QuoteDecl::name(*shown)));
                return app.start_write(std::move(build), x.op(), std::move(w));
            },
            [&](MissionCreated& x) {
                // The form showing the quote shows it so, but for what was typed since.
                if (x.result && app.quote_form.editing_id == x.result->id)
                    fill_declared<QuoteDecl>(app, x.result->id, FillMode::KeepEdits);
                return Task::none();
            },
            [&](InvoiceQuote& x) {
                if (!app.api) return Task::none();
                // The server bills the quote it holds: after a save of it still out.
                Within w = Within{}.on_record(record_key<QuoteDecl>(x.id));
                if (const Quote* shown = declared_base<QuoteDecl>(app, x.id)) w = w.naming(named(QuoteDecl::kind, QuoteDecl::name(*shown)));
                return app.start_write(task_invoice_quote(app.api, x.id), x.op(), std::move(w));
            },
            [&](DownloadQuotePdf& x) {
                // Downloads change nothing on the server, so they bypass start_write and do not
                // wait for saves of the quote still out.
                if (!app.api) return Task::none();
                return task_download(app.api, api::quote_pdf_path(x.id), "devis.pdf");
            },

            // Contracts.
            [&](SelectContract& x) {
                if (!select_record(app, "contracts", app.contract_form.editing_id, x.id)) return Task::none();
                fill_declared<ContractDecl>(app, x.id);
                return focus_new_record_form(x.id);
            },
            [&](ContractFieldChanged& x) {
                edit_declared<ContractDecl>(app, x.key, std::move(x.text));
                return Task::none();
            },
            [&](SelectContractCustomer& x) {
                // Same rule as for quotes: the position is turned into an id at once, and one out
                // of range clears the customer.
                const std::string id = x.index < app.customers.size() ? app.customers[x.index].id.to_string() : "";
                return choose(app.contract_form, "customer_id", app.contract_form.fields["customer_id"], id);
            },
            [&](SelectContractBilling& x) {
                return choose(app.contract_form, "billing", app.contract_form.fields["billing"], x.text);
            },
            [&](SaveContract&) { return save_declared<ContractDecl>(app); },
            [&](DeleteContract& x) {
                if (!app.api || app.writing(x.op())) return Task::none();
                leave_declared<ContractDecl>(app, x.id);
                return delete_record(app, x.op(), "contracts", x.id, "Contrat supprimé");
            },

            // Subcontractors.
            [&](SelectSubcontractor& x) {
                if (!select_record(app, "subcontractors", app.subcontractor_form.editing_id, x.id)) return Task::none();
                fill_declared<SubcontractorDecl>(app, x.id);
                return focus_new_record_form(x.id);
            },
            [&](SubcontractorFieldChanged& x) {
                edit_declared<SubcontractorDecl>(app, x.key, std::move(x.text));
                return Task::none();
            },
            [&](SetSubcontractorActive& x) {
                return choose(app.subcontractor_form, "active", app.subcontractor_form.active, x.value);
            },
            [&](SaveSubcontractor&) { return save_declared<SubcontractorDecl>(app); },
            [&](DeleteSubcontractor& x) {
                if (!app.api || app.writing(x.op())) return Task::none();
                leave_declared<SubcontractorDecl>(app, x.id);
                return delete_record(app, x.op(), "subcontractors", x.id, "Sous-traitant supprimé");
            },

            // Regular segments.
            [&](SelectSegment& x) {
                if (!select_record(app, "segments", app.segment_form.editing_id, x.id)) return Task::none();
                fill_declared<SegmentDecl>(app, x.id);
                return focus_new_record_form(x.id);
            },
            [&](SegmentFieldChanged& x) {
                edit_declared<SegmentDecl>(app, x.key, std::move(x.text));
                return Task::none();
            },
            [&](SelectSegmentActivity& x) {
                return choose(app.segment_form, "activity", app.segment_form.activity, x.text);
            },
            [&](SelectSegmentWeekdays& x) {
                return choose(app.segment_form, "weekdays", app.segment_form.weekdays, x.text);
            },
            [&](SegmentPickChanged& x) {
                // The key serves twice, to find the field and to mark it. An unknown one leaves
                // both the form and its marks untouched.
                if (auto* f = segment_pick(app.segment_form, x.key)) return choose(app.segment_form, x.key, *f, x.id);
                return Task::none();
            },
            [&](SetCollectiveTicketRequired& x) {
                return choose(app.segment_form, "collective_ticket", app.segment_form.collective_ticket, x.value);
            },
            [&](SaveSegment&) { return save_declared<SegmentDecl>(app); },
            [&](DeleteSegment& x) {
                if (!app.api || app.writing(x.op())) return Task::none();
                leave_declared<SegmentDecl>(app, x.id);
                return delete_record(app, x.op(), "segments", x.id, "Segment supprimé");
            },
            [&](DownloadCollectiveTickets&) {
                if (!app.api) return Task::none();
                return task_download_all_collective_tickets(app.api, app.selected_date);
            },

            // Invoices.
            [&](SetInvoiceStatus& x) {
                if (!app.api) return Task::none();
                // An early exit for an invoice not in the list at the time of the press. The build
                // looks again later, because a reload may have removed it while the write waited.
                const Invoice* found = find_record(app.invoices, std::optional<Uuid>(x.invoice_id));
                if (!found) return Task::none();
                // The status and the day of the press, over the invoice as listed when it goes (a
                // reminder it waited for included).
                std::optional<Date> paid_on;
                // Fixed at the press, so that moving to another day while the write waits does not
                // shift the payment date. It is the day selected in the application, not the
                // computer's date.
                if (x.status == "Paid") paid_on = app.selected_date;
                WriteBuild build = [id = x.invoice_id, status = x.status, paid_on](App& a) -> std::optional<BuiltWrite> {
                    std::string record = "invoices:" + id.to_string();
                    const Invoice* now = a.record_base(record, find_record(a.invoices, std::optional<Uuid>(id)));
                    // Returning nullopt gives up the write. The user pressed the button some time
                    // ago and would otherwise not know why nothing changed, hence the toast.
                    if (!now) {
                        a.push_toast(ToastKind::Warning, "Facture non modifiée : elle n'est plus dans la liste chargée.");
                        return std::nullopt;
                    }
                    // The whole invoice is sent, not just its status. Starting from the newest
                    // copy keeps this write from undoing what an earlier one changed.
                    Invoice copy = *now;
                    copy.status = status;
                    if (paid_on) copy.paidOn = paid_on;
                    // The list receives the same copy that was sent, captured by value since the
                    // reply comes later.
                    Confirm confirm = Confirm::patch({Message::channel_of<InvoicesLoaded>()}, [copy](App& to, const Message&) {
                        to.invoices.confirm(copy);
                        return true;
                    });
                    // The key is moved away here, after its last use in the lookup above.
                    confirm = std::move(confirm).sending(std::move(record), copy);
                    return BuiltWrite{task_save_invoice(a.api, copy), std::move(confirm)};
                };
                return app.start_write(std::move(build), x.op(), Within{}.on_record("invoices:" + x.invoice_id.to_string()));
            },
            [&](RunRegularBilling& x) {
                if (!app.api) return Task::none();
                // The server bills every contract it holds: after the saves of contracts still out.
                Within w = Within{}.on_record(every_record_key<ContractDecl>()).naming("Facturation des réguliers");
                // Year and month are passed by value at the press, so the period billed stays the
                // one shown then, even if the write has to wait.
                return app.start_write(task_run_regular_billing(app.api, app.period_year, app.period_month), x.op(), std::move(w));
            },
            // Its outcome tells and reloads: nothing else to do.
            [&](RegularBillingDone&) { return Task::none(); },
            [&](DownloadInvoicePdf& x) {
                if (!app.api) return Task::none();
                return task_download(app.api, api::invoice_pdf_path(x.id), "facture.pdf");
            },
            [&](SendInvoiceReminder& x) {
                if (!app.api) return Task::none();
                // The server adds the reminder to the invoice and answers only its PDF: the
                // invoice's next write waits for the invoices read after it (the reload it starts).
                return app.start_write(task_send_invoice_reminder(app.api, x.id), x.op(),
                                       Confirm::after_read({Message::channel_of<InvoicesLoaded>()}),
                                       Within{}.on_record("invoices:" + x.id.to_string()));
            },
            [&](InvoiceReminded& x) {
                // A refusal was told with the outcome.
                if (!x.result) return Task::none();
                // The PDF is moved out of the message, which is not needed afterwards, instead of
                // being copied.
                return task_export_and_open(std::move(*x.result), app.services.open_external);
            },
            [&](ExportSalesJournal&) {
                if (!app.api) return Task::none();
                // The two ends of the export come from the period shown together with the selected
                // day, and both go into the path of the request.
                const auto [from, to] = sales_journal_period(app.period_year, app.period_month, app.selected_date);
                return task_download(app.api, api::invoice_export_path(from, to), "journal-ventes.csv");
            },
            [&](DeleteInvoiceDraft& x) {
                // There is no form to leave for a draft, so delete_record is called directly. Its
                // own guard does the checking and warns when the same delete is still out.
                return delete_record(app, x.op(), "invoices", x.id, "Brouillon de facture supprimé");
            },
            no_arm,
        });
}

}  // namespace melvora::app
