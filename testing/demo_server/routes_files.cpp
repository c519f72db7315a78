// Downloads and the commercial actions that answer with a document: PDFs, exports, map tiles,
// and the quote and invoice actions.

#include <cstdio>

#include "files.hpp"
#include "lookup.hpp"
#include "planning.hpp"
#include "records/commerce.hpp"
#include "records/regular_services.hpp"
#include "router.hpp"
#include "shapes.hpp"

namespace melvora::demo {
namespace {

Answer pdf(const std::string& title, const std::vector<std::string>& lines) {
    return Answer::file(make_pdf(title, lines), "application/pdf");
}

std::string money(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f €", v);
    return buf;
}

std::string hhmm(std::int32_t seconds) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d:%02d", seconds / 3600 % 24, seconds / 60 % 60);
    return buf;
}

template <class T>
T record_in(World& w, const std::string& collection, const Uuid& id) {
    for (const auto& r : w.records<T>(collection))
        if (r.id == id) return r;
    throw Refusal{404, "Fiche introuvable"};
}

double total(const Invoice& inv) {
    double t = 0;
    for (const auto& l : inv.lines) t += l.quantity * l.unitPriceExclTax * (1 + l.vatRate / 100);
    return t;
}

Date day_piece(const Call& call) {
    if (auto d = json::decode<Date>("\"" + call.params.at(0) + "\"")) return *d;
    throw Refusal{404, "Date invalide"};
}

std::string next_invoice_number(World& w) {
    return "FA" + std::to_string(w.today.year) + "-" + std::to_string(1000 + w.collections.at("invoices").items.size());
}

}  // namespace

void add_file_routes(Router& r) {
    r.get("api/map/tiles/{}/{}/{}", [](World&, const Call&) { return Answer::file(map_tile_png(), "image/png"); });
    r.get("api/networks/{}/gtfs", [](World& w, const Call& call) {
        Network& net = network_at(w, call);
        std::vector<std::vector<std::string>> stops = {{"stop_id", "stop_code", "stop_name", "stop_lat", "stop_lon"}};
        for (const auto& s : net.stops)
            stops.push_back({s.id.to_string(), s.code, s.name, std::to_string(s.lat.value_or(0)), std::to_string(s.lon.value_or(0))});
        std::vector<std::vector<std::string>> routes = {{"route_id", "route_short_name", "route_long_name", "route_type", "route_color"}};
        for (const auto& l : net.lines)
            routes.push_back({l.id.to_string(), l.shortName, l.longName.value_or(""), "3", l.color.value_or("#000000").substr(1)});
        const std::string agency = "agency_id,agency_name,agency_url,agency_timezone\nVDB," + w.operator_name +
                                   ",https://valdebrenne.example,Europe/Paris\n";
        auto comma = [](std::string csv) {
            for (auto& c : csv)
                if (c == ';') c = ',';
            return csv;
        };
        return Answer::file(make_zip({{"agency.txt", agency}, {"stops.txt", comma(make_csv(stops))}, {"routes.txt", comma(make_csv(routes))}}),
                            "application/zip");
    });
    r.get("api/networks/{}/export/{}", [](World& w, const Call& call) {
        Network& net = network_at(w, call);
        const std::string format = call.params.at(1);
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<export format=\"" + format + "\" network=\"" +
                          net.summary.name + "\" lines=\"" + std::to_string(net.lines.size()) + "\"/>\n";
        return Answer::file(make_zip({{"reseau-" + format + ".xml", xml}}), "application/zip");
    });
    r.get("api/lines/{}/timetable.pdf", [](World& w, const Call& call) {
        const Uuid id = call.id();
        Network& net = network_of_line(w, id);
        const MapLineDto& line = *net.line(id);
        std::vector<std::string> lines = {"Horaires valables à partir du " + call.arg("date").value_or(w.today.to_string()), ""};
        for (const auto& route : line.routes) {
            lines.push_back(route.name);
            std::string departures;
            int n = 0;
            for (const auto& t : net.trips)
                if (t.routeId == route.id && t.trip.servicePatternId == net.weekday_pattern().id && n++ < 12)
                    departures += hhmm(t.trip.departures.front()) + "  ";
            lines.push_back("  Lundi à vendredi : " + departures);
        }
        return pdf("Ligne " + line.shortName + " — " + line.longName.value_or(""), lines);
    });
    r.get("api/networks/{}/crew/template", [](World& w, const Call& call) {
        network_at(w, call);
        const std::string sheet = make_csv({{"course", "ligne", "service"}, {"101", "1", "S01"}});
        return Answer::file(make_zip({{"services-agents.csv", sheet}}),
                            "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    });
    r.get("api/collective-tickets", [](World& w, const Call& call) {
        const Date day = call.date_arg("date");
        std::vector<std::string> lines;
        for (const auto& item : plan_of(w, day).items)
            if (item.circulation.requiresCollectiveTicket)
                lines.push_back(item.circulation.code + " · " + item.circulation.label + " · " +
                                std::to_string(item.circulation.passengers.value_or(0)) + " passagers");
        return pdf("Billets collectifs du " + day.to_string(), lines);
    });
    r.get("api/segments/{}/collective-ticket", [](World& w, const Call& call) {
        const auto s = record_in<Segment>(w, "segments", call.id());
        return pdf("Billet collectif — " + s.code, {s.label, "Date : " + call.arg("date").value_or(""),
                                                    "Départ : " + s.departureLocation + " à " + hhmm(s.departureTime),
                                                    "Arrivée : " + s.arrivalLocation + " à " + hhmm(s.arrivalTime),
                                                    "Passagers : " + std::to_string(s.passengers.value_or(0))});
    });
    r.get("api/quotes/{}/pdf", [](World& w, const Call& call) {
        const auto q = record_in<Quote>(w, "quotes", call.id());
        return pdf("Devis " + q.number, {q.title, q.from + " → " + q.to, "Passagers : " + std::to_string(q.passengers),
                                         "Prix HT : " + money(q.priceExclTax), "TVA " + std::to_string(static_cast<int>(q.vatRate)) + " %",
                                         "Prix TTC : " + money(q.priceExclTax * (1 + q.vatRate / 100))});
    });
    r.get("api/invoices/{}/pdf", [](World& w, const Call& call) {
        const auto inv = record_in<Invoice>(w, "invoices", call.id());
        std::vector<std::string> lines = {"Référence : " + inv.reference.value_or(""), ""};
        for (const auto& l : inv.lines) lines.push_back(l.label + " : " + std::to_string(l.quantity) + " × " + money(l.unitPriceExclTax));
        lines.push_back("");
        lines.push_back("Total TTC : " + money(total(inv)));
        return pdf("Facture " + inv.number, lines);
    });
    r.get("api/invoices/export", [](World& w, const Call& call) {
        const Date from = call.date_arg("from"), to = call.date_arg("to");
        std::vector<std::vector<std::string>> rows = {{"Numéro", "Date", "Statut", "Référence", "Montant TTC"}};
        for (const auto& inv : w.records<Invoice>("invoices"))
            if (inv.issuedOn && !(*inv.issuedOn < from) && !(to < *inv.issuedOn))
                rows.push_back({inv.number, inv.issuedOn->to_string(), inv.status, inv.reference.value_or(""), money(total(inv))});
        return Answer::file(make_csv(rows), "text/csv; charset=utf-8");
    });
    r.get("api/subcontracting/order", [](World& w, const Call& call) {
        const auto s = record_in<Subcontractor>(w, "subcontractors", call.uuid_arg("subcontractorId").value_or(Uuid{}));
        return pdf("Bon de commande — " + s.name, {"Période du " + call.arg("from").value_or("") + " au " + call.arg("to").value_or(""),
                                                   "Transporteur : " + s.name + ", " + s.city.value_or("")});
    });
    r.get("api/planning/{}/road-sheets", [](World& w, const Call& call) {
        const Date day = day_piece(call);
        const auto driver = call.uuid_arg("driverId");
        std::vector<std::string> lines;
        for (const auto& item : plan_of(w, day).items) {
            const auto& c = item.circulation;
            if (!c.driverId || (driver && c.driverId != driver)) continue;
            lines.push_back(hhmm(c.start) + " – " + hhmm(c.end) + "  " + c.code + "  " + c.label);
        }
        return pdf("Feuilles de route du " + day.to_string(), lines);
    });
    r.post("api/driver-accounts/sheets", [](World&, const Call& call) {
        auto body = json::decode<json::Value>(call.body);
        std::size_t n = 0;
        if (body)
            if (auto* o = body->get_if<json::Value::Object>())
                if (auto it = o->find("accounts"); it != o->end())
                    if (auto* a = it->second.get_if<json::Value::Array>()) n = a->size();
        return pdf("Fiches de bienvenue", {std::to_string(n) + " compte(s) conducteur", "Application conducteur : identifiant et mot de passe provisoire"});
    });
    r.post("api/invoices/{}/remind", [](World& w, const Call& call) {
        const Uuid id = call.id();
        for (auto& v : w.collections.at("invoices").items)
            if (id_of(v) == id) {
                auto inv = *json::decode<Invoice>(json::encode(v));
                inv.reminders.push_back({w.today, static_cast<std::int32_t>(inv.reminders.size() + 1)});
                v = World::to_value(inv);
                return pdf("Relance — facture " + inv.number, {"Sauf erreur de notre part, la facture " + inv.number + " reste impayée.",
                                                               "Montant : " + money(total(inv))});
            }
        throw Refusal{404, "Facture introuvable"};
    });
    r.post("api/quotes/{}/invoice", [](World& w, const Call& call) {
        const auto q = record_in<Quote>(w, "quotes", call.id());
        Invoice inv;
        inv.id = w.new_id();
        inv.number = next_invoice_number(w);
        inv.customerId = q.customerId;
        inv.establishmentId = q.establishmentId;
        inv.status = "Draft";
        inv.quoteId = q.id;
        inv.reference = q.number;
        inv.lines.push_back({q.title, 1, q.priceExclTax, q.vatRate});
        w.add("invoices", inv);
        return reply(inv);
    });
    r.post("api/quotes/{}/mission", [](World& w, const Call& call) {
        const Uuid id = call.id();
        auto q = record_in<Quote>(w, "quotes", id);
        Segment s;
        s.id = w.new_id();
        s.code = "MI" + q.number.substr(q.number.size() - 3);
        s.label = q.title;
        s.customerId = q.customerId;
        s.establishmentId = q.establishmentId;
        s.activity = "Occasional";
        s.departureTime = q.departureTime;
        s.arrivalTime = q.arrivalTime;
        s.departureLocation = q.from;
        s.arrivalLocation = q.to;
        s.weekdays = "None";
        if (q.tripDate) s.addedDates.push_back(*q.tripDate);
        s.validFrom = q.tripDate;
        s.validTo = q.tripDate;
        s.passengers = q.passengers;
        s.pricePerService = q.priceExclTax;
        s.vehicleCategoryId = q.vehicleCategoryId;
        w.add("segments", s);
        q.status = "Accepted";
        q.segmentIds.push_back(s.id);
        for (auto& v : w.collections.at("quotes").items)
            if (id_of(v) == id) v = World::to_value(q);
        return reply(q);
    });
    r.post("api/invoices/regular", [](World& w, const Call& call) {
        const auto year = call.int_arg("year", w.today.year), month = call.int_arg("month", w.today.month);
        std::int32_t made = 0, services = 0;
        double sum = 0;
        for (const auto& c : w.records<ServiceContract>("contracts")) {
            Invoice inv;
            inv.id = w.new_id();
            inv.number = next_invoice_number(w);
            inv.customerId = c.customerId;
            inv.contractId = c.id;
            inv.status = "Draft";
            char ref[16];
            std::snprintf(ref, sizeof ref, "%02d/%d", month, year);
            inv.reference = c.number + " — " + ref;
            const double amount = c.monthlyAmount.value_or(40 * 118.0);
            inv.lines.push_back({c.monthlyAmount ? "Forfait mensuel" : "Services réalisés", 1, amount, c.vatRate});
            services += c.monthlyAmount ? 0 : 40;
            sum += amount;
            w.add("invoices", inv);
            ++made;
        }
        return reply(RegularBillingReportDto{made, services, sum, {"2 services sans prix : à compléter"}});
    });
}

}  // namespace melvora::demo
