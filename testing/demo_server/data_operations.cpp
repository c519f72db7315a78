// Operations: incidents, adapted transport plans, vehicle checks, the drivers' check list,
// the day note and the audit journal.

#include "records/audit.hpp"
#include "records/day_ops.hpp"
#include "records/operating_day.hpp"
#include "records/fleet.hpp"
#include "records/staff.hpp"
#include "world.hpp"

namespace melvora::demo {

void build_operations(World& w) {
    w.define<Incident>("incidents");
    const auto drivers = w.records<Driver>("drivers");
    const auto vehicles = w.records<Vehicle>("vehicles");

    struct I {
        int day, time;
        const char* kind;
        std::optional<int> delay;
        const char* text;
        bool closed;
    };
    const std::vector<I> incidents = {
        {0, 7 * 3600 + 42 * 60, "Delay", 12, "Ligne 2 : bouchon au rond-point des Acacias", false},
        {0, 8 * 3600 + 5 * 60, "Passenger", {}, "Voyageur sans titre, contrôle à l'arrêt Pont Vieux", false},
        {-1, 17 * 3600 + 20 * 60, "Breakdown", {}, "Car 107 : voyant moteur, remplacé par le 128", true},
        {-1, 12 * 3600 + 10 * 60, "Traffic", 20, "Déviation rue Gambetta non signalée", true},
        {-3, 6 * 3600 + 55 * 60, "Accident", {}, "Accrochage léger avec un véhicule en stationnement, constat rempli", true},
        {-6, 18 * 3600, "Other", {}, "Objet trouvé (sac à dos) remis à l'accueil", true},
    };
    for (std::size_t i = 0; i < incidents.size(); ++i) {
        Incident x;
        x.id = w.new_id();
        x.date = w.day(incidents[i].day);
        x.time = incidents[i].time;
        x.kind = incidents[i].kind;
        x.delayMinutes = incidents[i].delay;
        x.description = incidents[i].text;
        x.driverId = drivers[i * 5].id;
        x.vehicleId = vehicles[i * 4].id;
        if (incidents[i].closed) x.answer = "Traité par la régulation";
        x.closed = incidents[i].closed;
        x.reportedBy = i % 2 ? "Régulation" : drivers[i * 5].firstName + " " + drivers[i * 5].lastName;
        w.add("incidents", x);
    }

    for (auto& net : w.networks) {
        AdaptedTransportPlanDto strike;
        strike.id = w.new_id();
        strike.networkId = net.summary.id;
        strike.name = "Service garanti 70 % — Grève";
        strike.kind = "Strike";
        strike.coveragePercent = 70;
        strike.defaultReason = "Strike";
        strike.billableIfCancelled = false;
        strike.paidIfCancelled = false;
        strike.notes = "Lignes 1 à 4 maintenues, lignes 10 et 11 supprimées";
        net.ptas.push_back(strike);
        AdaptedTransportPlanDto snow = strike;
        snow.id = w.new_id();
        snow.name = "Plan neige — cars suspendus";
        snow.kind = "Weather";
        snow.coveragePercent = 85;
        snow.defaultReason = "ForceMajeureWeather";
        snow.billableIfCancelled = true;
        snow.paidIfCancelled = true;
        snow.notes = "Lignes 20 et 21 suspendues au-dessus de 600 m";
        net.ptas.push_back(snow);
    }

    // Vehicle checks of the last days, before departure and on return.
    Collection& checks = w.collections["vehicle-checks"];
    const std::vector<std::string> items = {"Pneumatiques", "Éclairage et signalisation", "Rétroviseurs",
                                            "Niveaux (huile, liquide de refroidissement)", "Portes et rampe PMR",
                                            "Extincteur et trousse de secours", "Propreté intérieure", "Girouette"};
    json::Value::Array list;
    for (const auto& i : items) list.emplace_back(i);
    json::Value::Object checklist;
    checklist["items"] = std::move(list);
    w.singletons["check-list"] = std::move(checklist);
    for (int day = -6; day <= 0; ++day)
        for (int k = 0; k < 6; ++k) {
            const auto& v = vehicles[static_cast<std::size_t>((k * 5 + day + 30) % 30)];
            const auto& d = drivers[static_cast<std::size_t>((k * 7 - day) % 40)];
            json::Value::Object c;
            c["id"] = w.new_id().to_string();
            c["vehicleId"] = v.id.to_string();
            c["vehicle"] = v.fleetNumber + " · " + v.registration.value_or("");
            c["driver"] = d.firstName + " " + d.lastName;
            c["date"] = w.day(day).to_string();
            c["kind"] = k % 2 ? "Return" : "Departure";
            json::Value::Array defects;
            if ((k + day) % 5 == 0) {
                json::Value::Object defect;
                defect["item"] = items[static_cast<std::size_t>(k % 8)];
                defect["comment"] = k % 2 ? "À vérifier à l'atelier" : "Ampoule grillée";
                defects.emplace_back(std::move(defect));
            }
            c["defects"] = std::move(defects);
            c["odometer"] = static_cast<std::int64_t>(v.odometer.value_or(0) + (day + 7) * 180);
            const bool electric = v.energy == "Electric";
            c["energy"] = electric ? 82.0 - k * 3 : 60.0 + k * 11;
            c["unit"] = electric ? "%" : "L";
            if (k == 3) c["comment"] = std::string("RAS");
            checks.items.emplace_back(std::move(c));
        }

    OperationalDayNoteDto note;
    note.date = w.today;
    note.summary = "Marché hebdomadaire place du Marché : arrêt déplacé rue de la Poste jusqu'à 13 h.";
    note.updatedAt = w.at(0, 6 * 3600 + 40 * 60);
    note.updatedBy = "Régulation";
    w.singletons["day-note/" + w.today.to_string()] = World::to_value(note);

    struct A {
        int day, time;
        const char* user;
        const char* action;
        const char* type;
        const char* subject;
    };
    const std::vector<A> audit = {
        {0, 6 * 3600 + 41 * 60, "demo", "Updated", "OperationalDayNote", "Note du jour"},
        {0, 6 * 3600 + 12 * 60, "s.marcillac", "Login", "User", "Connexion"},
        {-1, 17 * 3600 + 25 * 60, "s.marcillac", "Updated", "Incident", "Car 107 : voyant moteur"},
        {-1, 15 * 3600, "demo", "Created", "Quote", "Sortie scolaire au planétarium"},
        {-2, 10 * 3600 + 5 * 60, "r.teissier", "Updated", "Trip", "Ligne 3 · course 312"},
        {-3, 9 * 3600, "demo", "Created", "Invoice", "Facture du mois"},
        {-5, 11 * 3600 + 30 * 60, "r.teissier", "Deleted", "Segment", "Ancienne navette du marché"},
        {-8, 14 * 3600, "demo", "Updated", "Driver", "Fiche conducteur"},
        {-12, 8 * 3600, "demo", "Created", "Network", "Réseau Brenne Bus 2027 (projet)"},
    };
    json::Value::Array journal;
    for (const auto& a : audit) {
        AuditEntryDto e;
        e.at = w.at(a.day, a.time);
        e.user = a.user;
        e.action = a.action;
        e.entityType = a.type;
        e.entityId = w.new_id();
        e.subject = a.subject;
        if (std::string(a.action) == "Updated") e.changes = "2 champs modifiés";
        journal.push_back(World::to_value(e));
    }
    w.singletons["audit"] = std::move(journal);
}

}  // namespace melvora::demo
