// Staff: forty drivers, their leave requests, duty exchanges, unavailabilities and the
// messages sent to them.

#include <cctype>
#include <cstdio>

#include "records/day_ops.hpp"
#include "records/fleet.hpp"
#include "records/operations_replies.hpp"
#include "records/staff.hpp"
#include "world.hpp"

namespace melvora::demo {
namespace {

const std::vector<std::string> kLast = {
    "Aubrac", "Bessière", "Calvet", "Delmas", "Esquirol", "Fabre", "Galtier", "Hébrard", "Issartel", "Jouve",
    "Lacombe", "Malzac", "Nègre", "Orcibal", "Pagès", "Quintard", "Roumégous", "Salles", "Teissier", "Vidalenc",
    "Astruc", "Boissonnade", "Cabrol", "Durand-Séverac", "Espinasse", "Fraisse", "Gineste", "Lapeyre", "Marty",
    "Noyer", "Pradal", "Rouquette", "Sabatier", "Trémolet", "Valat", "Bonnefous", "Carrière", "Falguière",
    "Mialane", "Solignac"};
const std::vector<std::string> kFirst = {
    "Julien", "Sandrine", "Thierry", "Nadia", "Olivier", "Céline", "Rachid", "Élodie", "Bruno", "Manon",
    "Franck", "Aurélie", "Karim", "Sophie", "Laurent", "Inès", "Didier", "Camille", "Mathieu", "Laetitia",
    "Sébastien", "Mélanie", "Yannick", "Chloé", "Patrice", "Amandine", "Jérôme", "Nathalie", "Hugo", "Marion",
    "Cédric", "Virginie", "Fabien", "Audrey", "Grégory", "Émilie", "Stéphane", "Pauline", "Nicolas", "Justine"};

/// Enough drivers to staff every duty of the weekday and the regular services.
constexpr int kDrivers = 80;

std::string ascii_lower(std::string_view text) {
    std::string out;
    for (char c : text)
        if ((c & 0x80) == 0 && std::isalpha(static_cast<unsigned char>(c))) out += static_cast<char>(std::tolower(c));
    return out;
}

}  // namespace

void build_staff(World& w) {
    w.define<Driver>("drivers");
    w.define<Unavailability>("unavailabilities");
    w.define<LeaveRequestDto>("leave-requests");
    w.define<DutyExchangeDto>("exchanges");
    Collection& messages = w.define<DriverMessageDto>("messages");

    const auto establishment = id_of(w.collections.at("establishments").items.front());
    const auto vehicles = w.records<Vehicle>("vehicles");
    std::vector<Driver> drivers;
    for (int i = 0; i < kDrivers; ++i) {
        Driver d;
        d.id = w.new_id();
        d.establishmentId = establishment;
        char buf[32];
        std::snprintf(buf, sizeof buf, "C%04d", 1021 + i * 7);
        d.employeeNumber = buf;
        d.lastName = kLast[static_cast<std::size_t>(i % 40)];
        d.firstName = kFirst[static_cast<std::size_t>(i < 40 ? i : (i * 7 + 3) % 40)];
        std::snprintf(buf, sizeof buf, "06 %02d %02d %02d %02d", 10 + (i * 7) % 89, (i * 13) % 100, (i * 29) % 100, (i * 31) % 100);
        d.phone = buf;
        d.email = ascii_lower(d.firstName) + "." + ascii_lower(d.lastName) + "@valdebrenne.example";
        d.hireDate = w.day(-365 * (1 + i % 19) - i * 13);
        d.active = i != kDrivers - 1;
        if (i < 25) d.defaultVehicleId = vehicles[static_cast<std::size_t>(i)].id;
        std::snprintf(buf, sizeof buf, "%02d%02d48%05d", 10 + i % 12, 1 + i % 28, 10000 + i * 173);
        d.licenceNumber = buf;
        d.licenceExpiry = w.day(i == 4 ? 12 : 200 + i * 40);
        d.fcoExpiry = w.day(i == 9 ? 25 : i == 17 ? -3 : 300 + i * 30);
        std::snprintf(buf, sizeof buf, "F%015d", 100000 + i * 7919);
        d.driverCardNumber = buf;
        d.driverCardExpiry = w.day(i == 12 ? 40 : 500 + i * 20);
        if (i == kDrivers - 1) d.notes = "Départ en retraite";
        drivers.push_back(d);
        w.add("drivers", d);
    }

    auto unavailability = [&](std::optional<Uuid> driver, std::optional<Uuid> vehicle, const char* kind, int from, int to,
                              const char* notes) {
        Unavailability u;
        u.id = w.new_id();
        u.driverId = driver;
        u.vehicleId = vehicle;
        u.kind = kind;
        u.startDate = w.day(from);
        u.endDate = w.day(to);
        u.notes = std::string(notes);
        w.add("unavailabilities", u);
    };
    unavailability(drivers[3].id, {}, "Leave", -2, 5, "Congés d'hiver");
    unavailability(drivers[8].id, {}, "Sickness", -1, 3, "Arrêt maladie");
    unavailability(drivers[15].id, {}, "Training", 0, 0, "Formation FCO à Millac");
    unavailability(drivers[22].id, {}, "Leave", 6, 13, "Congés");
    unavailability(drivers[30].id, {}, "Rest", 1, 1, "Repos compensateur");
    unavailability(drivers[64].id, {}, "Sickness", 0, 2, "Arrêt maladie (prévenu ce matin)");
    unavailability({}, vehicles[7].id, "Breakdown", -3, 4, "Boîte de vitesses");
    unavailability({}, vehicles[14].id, "Maintenance", 0, 0, "Révision 60 000 km");

    const std::vector<const char*> kinds = {"Leave", "Leave", "Rest", "Other", "Leave", "Training"};
    for (int i = 0; i < 8; ++i) {
        const Driver& d = drivers[static_cast<std::size_t>(5 + i * 4)];
        LeaveRequestDto r;
        r.id = w.new_id();
        r.driverId = d.id;
        r.driver = d.firstName + " " + d.lastName;
        r.kind = kinds[static_cast<std::size_t>(i) % kinds.size()];
        r.startDate = w.day(7 + i * 5);
        r.endDate = w.day(7 + i * 5 + 1 + i % 4);
        r.comment = i % 2 ? std::optional<std::string>("Vacances en famille") : std::nullopt;
        r.status = i < 4 ? "Pending" : i < 7 ? "Accepted" : "Refused";
        if (i == 7) r.answer = "Période de forte activité, merci de proposer d'autres dates";
        r.createdAt = w.at(-10 + i, 8 * 3600 + i * 600);
        r.leaveDays = 2 + i % 4;
        r.balanceAfter = 18.5 - i;
        w.add("leave-requests", r);
    }

    for (int i = 0; i < 4; ++i) {
        const Driver& a = drivers[static_cast<std::size_t>(2 + i * 6)];
        const Driver& b = drivers[static_cast<std::size_t>(3 + i * 6)];
        DutyExchangeDto x;
        x.id = w.new_id();
        x.date = w.day(2 + i * 3);
        x.requesterId = a.id;
        x.requester = a.firstName + " " + a.lastName;
        x.requesterDuty = "S" + std::to_string(10 + i * 4);
        x.colleagueId = b.id;
        x.colleague = b.firstName + " " + b.lastName;
        x.colleagueDuty = "S" + std::to_string(12 + i * 4);
        x.status = i < 2 ? "Pending" : i == 2 ? "Accepted" : "Refused";
        x.comment = "Rendez-vous médical";
        if (i >= 2) x.colleagueAnswer = "D'accord";
        if (i == 3) x.answer = "Amplitude dépassée";
        w.add("exchanges", x);
    }

    struct Msg {
        const char* title;
        const char* body;
        bool important;
        int ago;
    };
    const std::vector<Msg> msgs = {
        {"Déviation rue Gambetta", "Travaux du 3 au 14 : les lignes 2 et 5 sont déviées par le boulevard Carnot.", true, 1},
        {"Nouveaux horaires de la ligne 20", "Les fiches horaires de la ligne 20 sont à retirer au dépôt.", false, 4},
        {"Contrôle des tachygraphes", "Pensez à télécharger vos cartes conducteur avant vendredi.", false, 7},
        {"Neige annoncée", "Équipements spéciaux obligatoires sur les lignes 20 et 21 à partir de demain.", true, 0},
    };
    for (std::size_t i = 0; i < msgs.size(); ++i) {
        json::Value::Object m;
        m["id"] = w.new_id().to_string();
        m["createdAt"] = format_rfc3339(w.at(-msgs[i].ago, 7 * 3600 + static_cast<int>(i) * 900));
        m["author"] = "Régulation";
        m["title"] = msgs[i].title;
        m["body"] = msgs[i].body;
        m["important"] = msgs[i].important;
        json::Value::Array ids, read, unread;
        for (std::size_t k = 0; k < 12; ++k) {
            const Driver& d = drivers[(i * 7 + k) % drivers.size()];
            ids.emplace_back(d.id.to_string());
            (k < 12 - i * 3 ? read : unread).emplace_back(d.firstName + " " + d.lastName);
        }
        m["driverIds"] = std::move(ids);
        m["visibleUntil"] = w.day(7 - msgs[i].ago).to_string();
        m["recipients"] = 12;
        m["readBy"] = std::move(read);
        m["notReadBy"] = std::move(unread);
        messages.items.emplace_back(std::move(m));
    }
}

}  // namespace melvora::demo
