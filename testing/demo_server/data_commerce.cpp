// Commerce: customers, partner carriers, contracts, regular services (segments) and their
// chains, quotes and three months of invoices.

#include <cmath>
#include <cstdio>

#include "records/commerce.hpp"
#include "records/fleet.hpp"
#include "records/regular_services.hpp"
#include "records/staff.hpp"
#include "world.hpp"

namespace melvora::demo {
namespace {

std::string commerce_numbered(const char* prefix, int year, int n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%d-%04d", prefix, year, n);
    return buf;
}

}  // namespace

void build_commerce(World& w) {
    w.define<Customer>("customers");
    w.define<Subcontractor>("subcontractors");
    w.define<ServiceContract>("contracts");
    w.define<Segment>("segments");
    w.define<SegmentChain>("segment-chains");
    w.define<Quote>("quotes");
    w.define<Invoice>("invoices");

    struct C {
        const char* code;
        const char* name;
        const char* city;
        const char* contact;
    };
    const std::vector<C> customers = {
        {"CC-BRENNE", "Communauté de communes du Val de Brenne", "Sorvignac", "Mme Hélène Marcillac"},
        {"REGION", "Conseil régional — Service des transports scolaires", "Sorvignac", "M. Alain Roudil"},
        {"COLL-FERRAT", "Collège Lucien Ferrat", "Sorvignac", "Mme Odile Brunel"},
        {"LAITERIE", "Laiterie coopérative des Causses", "Lavernhe", "M. Pierre Cazals"},
        {"CLUB-RUGBY", "Rugby Club Sorvignacois", "Sorvignac", "M. Serge Bouviala"},
        {"EHPAD", "Résidence Les Glycines", "Sorvignac", "Mme Martine Vernhes"},
        {"OFFICE-TOUR", "Office de tourisme des gorges de la Brenne", "Rochegude-sur-Brenne", "Mme Léa Fontanille"},
        {"MAIRIE-MILLAC", "Mairie de Millac", "Millac", "M. Henri Séguret"},
    };
    std::vector<Customer> cs;
    for (std::size_t i = 0; i < customers.size(); ++i) {
        Customer c;
        c.id = w.new_id();
        c.code = customers[i].code;
        c.name = customers[i].name;
        c.address = std::to_string(3 + i * 5) + " place de la Mairie";
        c.postalCode = i == 3 ? "48250" : "48230";
        c.city = customers[i].city;
        c.contactName = customers[i].contact;
        c.phone = "04 66 2" + std::to_string(i) + " 41 1" + std::to_string(i);
        c.email = "contact" + std::to_string(i + 1) + "@client-brenne.example";
        cs.push_back(c);
        w.add("customers", c);
    }

    const std::vector<std::pair<const char*, const char*>> partners = {
        {"Cars Fontanès", "Rochegude-sur-Brenne"}, {"Voyages Delpuech", "Millac"}, {"Taxi-Bus des Causses", "Lavernhe"}};
    std::vector<Subcontractor> subs;
    for (std::size_t i = 0; i < partners.size(); ++i) {
        Subcontractor s;
        s.id = w.new_id();
        s.name = partners[i].first;
        s.city = partners[i].second;
        s.postalCode = "4824" + std::to_string(i);
        s.contactName = i == 0 ? "M. Gilles Fontanès" : i == 1 ? "Mme Carole Delpuech" : "M. Paul Malaval";
        s.phone = "04 66 3" + std::to_string(i) + " 12 34";
        s.email = "planning" + std::to_string(i + 1) + "@partenaire.example";
        s.transportLicence = "2017/48/00004" + std::to_string(i);
        s.licenceExpiry = w.day(i == 2 ? 20 : 400);
        s.insuranceExpiry = w.day(i == 1 ? -5 : 180 + static_cast<int>(i) * 30);
        s.active = true;
        subs.push_back(s);
        w.add("subcontractors", s);
    }

    std::vector<ServiceContract> contracts;
    auto contract = [&](const char* number, const char* title, std::size_t customer, const char* billing,
                        std::optional<double> monthly) {
        ServiceContract c;
        c.id = w.new_id();
        c.number = number;
        c.title = title;
        c.customerId = cs[customer].id;
        c.commitmentNumber = "EJ-" + std::string(number);
        c.startsOn = Date::from_ymd(w.today.year - 1, 9, 1);
        c.endsOn = Date::from_ymd(w.today.year + 2, 8, 31);
        c.billing = billing;
        c.monthlyAmount = monthly;
        c.revisionPercent = 2.4;
        c.vatRate = 10;
        c.paymentDays = 30;
        contracts.push_back(c);
        w.add("contracts", c);
    };
    contract("DSP-2024-01", "Délégation du réseau urbain Brenne Bus", 0, "MonthlyFlat", 186500.0);
    contract("MS-2024-07", "Marché des transports scolaires — lot 3", 1, "PerService", {});
    contract("CT-2025-02", "Navette du personnel de la laiterie", 3, "PerService", {});
    contract("CT-2025-05", "Sorties de la résidence Les Glycines", 5, "MonthlyFlat", 1450.0);

    const auto categories = w.records<VehicleCategory>("vehicle-categories");
    const auto vehicles = w.records<Vehicle>("vehicles");
    const auto drivers = w.records<Driver>("drivers");
    const auto establishment = id_of(w.collections.at("establishments").items.front());
    struct S {
        const char* code;
        const char* label;
        const char* activity;
        std::size_t customer;
        int contract;  ///< -1: none
        int dep, arr;
        const char* from;
        const char* to;
        const char* weekdays;
        int passengers;
        double km, price;
        int sub;  ///< subcontractor, -1: none
    };
    const std::vector<S> segments = {
        {"SC01", "Ramassage Cornillac → Collège Ferrat", "School", 1, 1, 7 * 3600 + 5 * 60, 7 * 3600 + 50 * 60, "Cornillac Bourg", "Collège Lucien Ferrat", "MondayToFriday", 48, 22, 118, -1},
        {"SC02", "Collège Ferrat → Cornillac", "School", 1, 1, 16 * 3600 + 45 * 60, 17 * 3600 + 30 * 60, "Collège Lucien Ferrat", "Cornillac Bourg", "Monday, Tuesday, Thursday, Friday", 44, 22, 118, -1},
        {"SC03", "Ramassage Lavernhe → Lycée Jean Maury", "School", 1, 1, 6 * 3600 + 50 * 60, 7 * 3600 + 45 * 60, "Lavernhe Place", "Lycée Jean Maury", "MondayToFriday", 55, 31, 142, -1},
        {"SC04", "Lycée Jean Maury → Lavernhe", "School", 1, 1, 17 * 3600 + 10 * 60, 18 * 3600 + 5 * 60, "Lycée Jean Maury", "Lavernhe Place", "MondayToFriday", 51, 31, 142, -1},
        {"SC05", "Ramassage Vialette → Collège de Vialette", "School", 1, 1, 7 * 3600 + 20 * 60, 7 * 3600 + 55 * 60, "Le Fraysse", "Vialette Collège", "MondayToFriday", 27, 14, 96, 0},
        {"SC06", "Mercredi midi Collège → communes", "School", 1, 1, 12 * 3600 + 5 * 60, 13 * 3600, "Collège Lucien Ferrat", "Cornillac Bourg", "Wednesday", 38, 26, 104, -1},
        {"PS01", "Piscine — écoles de Sorvignac", "ExtraCurricular", 0, -1, 9 * 3600 + 30 * 60, 9 * 3600 + 50 * 60, "École Paul Bert", "Piscine municipale", "Tuesday, Thursday", 26, 6, 74, -1},
        {"PS02", "Retour piscine", "ExtraCurricular", 0, -1, 11 * 3600, 11 * 3600 + 20 * 60, "Piscine municipale", "École Paul Bert", "Tuesday, Thursday", 26, 6, 74, -1},
        {"EN01", "Navette laiterie — poste du matin", "Company", 3, 2, 4 * 3600 + 40 * 60, 5 * 3600 + 25 * 60, "Gare routière", "Lavernhe Coopérative", "Monday, Tuesday, Wednesday, Thursday, Friday, Saturday", 17, 28, 98, 2},
        {"EN02", "Navette laiterie — relève de l'après-midi", "Company", 3, 2, 13 * 3600, 13 * 3600 + 45 * 60, "Gare routière", "Lavernhe Coopérative", "MondayToFriday", 15, 28, 98, -1},
        {"EN03", "Navette laiterie — retour du soir", "Company", 3, 2, 21 * 3600 + 10 * 60, 21 * 3600 + 55 * 60, "Lavernhe Coopérative", "Gare routière", "MondayToFriday", 14, 28, 98, -1},
        {"TAD1", "Transport à la demande Millac — matin", "OnDemand", 7, -1, 8 * 3600 + 30 * 60, 11 * 3600, "Millac Bourg", "Hôpital Sainte-Odile", "Monday, Wednesday, Friday", 6, 45, 160, 2},
        {"EH01", "Sortie marché des Glycines", "Occasional", 5, 3, 9 * 3600 + 45 * 60, 11 * 3600 + 30 * 60, "Les Glycines", "Place du Marché", "Thursday", 14, 5, 85, -1},
        {"LR20", "Renfort ligne 20 — jour de marché", "RegularLine", 0, 0, 7 * 3600 + 15 * 60, 8 * 3600 + 40 * 60, "Millac Centre", "Gare routière", "Saturday", 50, 38, 0, -1},
        {"RG01", "Déplacement du club de rugby", "Occasional", 4, -1, 11 * 3600, 19 * 3600 + 30 * 60, "Stade Roger Valat", "Stade de Valcrose", "Sunday", 48, 124, 690, 1},
        {"OT01", "Navette des gorges (saison)", "RegularLine", 6, -1, 10 * 3600, 10 * 3600 + 55 * 60, "Rochegude Halle", "Base nautique", "Saturday, Sunday", 35, 19, 140, -1},
    };
    std::vector<Uuid> segment_ids;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const S& s = segments[i];
        Segment g;
        g.id = w.new_id();
        g.code = s.code;
        g.label = s.label;
        g.customerId = cs[s.customer].id;
        g.establishmentId = establishment;
        g.activity = s.activity;
        if (std::string(s.activity) == "RegularLine") g.lineCode = s.code[2] == '2' ? "20" : "OT";
        g.departureTime = s.dep;
        g.arrivalTime = s.arr;
        g.departureLocation = s.from;
        g.arrivalLocation = s.to;
        g.stops.push_back({s.from, s.dep, false, std::nullopt});
        if (s.arr - s.dep > 1800) g.stops.push_back({"Carrefour des Quatre-Routes", (s.dep + s.arr) / 2, true, std::nullopt});
        g.stops.push_back({s.to, s.arr, false, std::nullopt});
        g.validFrom = Date::from_ymd(w.today.year - (w.today.month < 9 ? 1 : 0), 9, 2);
        g.validTo = Date::from_ymd(g.validFrom->year + 1, 7, 4);
        g.weekdays = s.weekdays;
        g.excludedDates.push_back(w.day(9));
        g.passengers = s.passengers;
        g.kilometers = s.km;
        if (s.price > 0) g.pricePerService = s.price;
        if (s.contract >= 0) g.contractId = contracts[static_cast<std::size_t>(s.contract)].id;
        if (s.sub >= 0) {
            g.subcontractorId = subs[static_cast<std::size_t>(s.sub)].id;
            g.subcontractPrice = std::round(s.price * 0.82);
        }
        g.vehicleCategoryId = categories[s.passengers > 20 ? 3 : 4].id;
        g.requiresCollectiveTicket = std::string(s.activity) == "School" || std::string(s.activity) == "ExtraCurricular";
        if (s.sub < 0) {
            g.defaultDriverId = drivers[64 + i % 16].id;
            g.defaultVehicleId = vehicles[27 + i % 3].id;
        }
        if (i == 2 || i == 9) g.defaultDriverId.reset();  // left for the planner
        g.minutesBefore = 10;
        g.minutesAfter = 5;
        segment_ids.push_back(g.id);
        w.add("segments", g);
    }

    SegmentChain morning;
    morning.id = w.new_id();
    morning.code = "CH01";
    morning.label = "Enchaînement scolaire du matin";
    morning.steps = {{segment_ids[2], 0}, {segment_ids[0], 15}};
    morning.notes = "Même conducteur et même car";
    w.add("segment-chains", morning);
    SegmentChain evening;
    evening.id = w.new_id();
    evening.code = "CH02";
    evening.label = "Retours du soir";
    evening.steps = {{segment_ids[1], 0}, {segment_ids[3], 10}};
    w.add("segment-chains", evening);

    const std::vector<std::tuple<const char*, const char*, const char*, std::size_t, int>> quotes = {
        {"Sortie scolaire au planétarium", "Collège Lucien Ferrat", "Planétarium de Valmorel", 2, 12},
        {"Mariage Cazals — navette des invités", "Église de Lavernhe", "Domaine de la Vernède", 3, 20},
        {"Tournoi régional de rugby", "Stade Roger Valat", "Stade de Valcrose", 4, -4},
        {"Journée découverte des gorges", "Office de tourisme", "Rochegude Halle", 6, 30},
        {"Séminaire de la communauté de communes", "Hôtel de Ville", "Domaine de Puech Agut", 0, 8},
        {"Voyage des aînés de Millac", "Mairie de Millac", "Lac de Mazerolles", 7, 45},
        {"Visite de la laiterie", "Gare routière", "Lavernhe Coopérative", 3, -20},
        {"Sortie de fin d'année", "Résidence Les Glycines", "Jardins de Valcrose", 5, 60},
    };
    const std::vector<const char*> statuses = {"Sent", "Accepted", "Accepted", "Draft", "Sent", "Draft", "Refused", "Cancelled"};
    std::vector<Quote> qs;
    for (std::size_t i = 0; i < quotes.size(); ++i) {
        const auto& [title, from, to, customer, offset] = quotes[i];
        Quote q;
        q.id = w.new_id();
        q.number = commerce_numbered("DV", w.today.year, static_cast<int>(31 + i));
        q.customerId = cs[customer].id;
        q.establishmentId = establishment;
        q.status = statuses[i];
        q.issuedOn = w.day(offset - 21);
        q.validUntil = w.day(offset + 9);
        q.title = title;
        q.tripDate = w.day(offset);
        q.departureTime = 8 * 3600 + static_cast<int>(i) * 900;
        q.arrivalTime = q.departureTime + 5400;
        q.from = from;
        q.to = to;
        q.hasReturn = i % 3 != 1;
        if (q.hasReturn) {
            q.returnDate = q.tripDate;
            q.returnDepartureTime = 17 * 3600;
            q.returnArrivalTime = 18 * 3600 + 1800;
        }
        q.passengers = 25 + static_cast<int>(i) * 4;
        q.vehicles = q.passengers > 50 ? 2 : 1;
        q.vehicleCategoryId = categories[3].id;
        q.kilometers = 60.0 + static_cast<double>(i) * 22;
        q.priceExclTax = std::round(*q.kilometers * 2.4 + 350);
        q.vatRate = 10;
        qs.push_back(q);
        w.add("quotes", q);
    }

    // Three months of invoices: the contracts' monthly bills and the accepted quotes.
    int n = 0;
    for (int month_back = 2; month_back >= 0; --month_back) {
        int year = w.today.year, month = w.today.month - month_back;
        while (month < 1) {
            month += 12;
            --year;
        }
        const Date first = *Date::from_ymd(year, month, 1);
        for (std::size_t c = 0; c < contracts.size(); ++c) {
            Invoice inv;
            inv.id = w.new_id();
            inv.number = commerce_numbered("FA", year, ++n);
            inv.customerId = contracts[c].customerId;
            inv.establishmentId = establishment;
            inv.contractId = contracts[c].id;
            const bool current = month_back == 0;
            inv.status = current ? "Draft" : month_back == 1 && c % 2 ? "Issued" : "Paid";
            if (!current) {
                inv.issuedOn = Date::from_days_since_epoch(first.days_since_epoch() + 27);
                inv.dueOn = Date::from_days_since_epoch(first.days_since_epoch() + 57);
            }
            if (inv.status == "Paid") inv.paidOn = Date::from_days_since_epoch(first.days_since_epoch() + 50);
            char ref[32];
            std::snprintf(ref, sizeof ref, "%02d/%d", month, year);
            inv.reference = contracts[c].number + " — " + ref;
            if (contracts[c].monthlyAmount) {
                inv.lines.push_back({"Forfait mensuel " + std::string(ref), 1, *contracts[c].monthlyAmount, 10});
            } else {
                inv.lines.push_back({"Services réalisés " + std::string(ref), 40.0 + static_cast<double>(c) * 7, 118, 10});
                inv.lines.push_back({"Kilomètres supplémentaires", 85, 2.1, 10});
            }
            if (inv.status == "Issued" && c == 1) inv.reminders.push_back({w.day(-3), 1});
            w.add("invoices", inv);
        }
    }
    for (const auto& q : qs) {
        if (q.status != "Accepted") continue;
        Invoice inv;
        inv.id = w.new_id();
        inv.number = commerce_numbered("FA", w.today.year, ++n);
        inv.customerId = q.customerId;
        inv.establishmentId = establishment;
        inv.status = "Issued";
        inv.issuedOn = w.day(-2);
        inv.dueOn = w.day(28);
        inv.quoteId = q.id;
        inv.reference = q.number;
        inv.lines.push_back({q.title, 1, q.priceExclTax, q.vatRate});
        w.add("invoices", inv);
    }
}

}  // namespace melvora::demo
