// The fleet: vehicle categories and thirty vehicles of the two depots.

#include <cstdio>

#include "records/commerce.hpp"
#include "records/fleet.hpp"
#include "world.hpp"

namespace melvora::demo {
namespace {

struct Model {
    const char* category;
    const char* make;
    const char* model;
    const char* energy;
    int seats, standing, wheelchair;
    std::optional<double> battery, consumption;
};

const std::vector<Model> kModels = {
    {"STD", "Valmont", "Citéo 12", "Diesel", 29, 66, 1, {}, {}},
    {"STD", "Valmont", "Citéo 12 E", "Electric", 27, 60, 1, 420.0, 1.15},
    {"ART", "Valmont", "Citéo 18", "Hybrid", 42, 98, 2, {}, {}},
    {"MID", "Ardan", "Urbis 9", "Diesel", 22, 38, 1, {}, {}},
    {"CAR", "Roussel", "Horizon 55", "Diesel", 55, 0, 0, {}, {}},
    {"CAR", "Roussel", "Horizon 63 Gnv", "Gnv", 63, 0, 1, {}, {}},
    {"MINI", "Ardan", "Navette 16", "Diesel", 16, 0, 1, {}, {}},
};

}  // namespace

void build_fleet(World& w) {
    w.define<Establishment>("establishments");
    w.define<VehicleCategory>("vehicle-categories");
    w.define<Vehicle>("vehicles");

    Establishment main;
    main.id = w.new_id();
    main.name = "Autocars du Val de Brenne — Dépôt des Pradelles";
    main.address = "14 rue des Pradelles";
    main.postalCode = "48230";
    main.city = "Sorvignac";
    main.phone = "04 66 10 20 30";
    main.email = "exploitation@valdebrenne.example";
    main.siret = "812 345 678 00014";
    main.transportLicence = "2019/48/0000123";
    main.dispatchPhone = "04 66 10 20 39";
    main.roadSheetFooter = "En cas d'incident, appelez la régulation au 04 66 10 20 39.";
    w.add("establishments", main);
    Establishment second = main;
    second.id = w.new_id();
    second.name = "Autocars du Val de Brenne — Agence de Millac";
    second.address = "2 avenue de la Gare";
    second.postalCode = "48240";
    second.city = "Millac";
    second.siret = "812 345 678 00022";
    second.phone = "04 66 44 51 00";
    w.add("establishments", second);

    struct Cat {
        const char* code;
        const char* name;
        int seats;
        double length, km, hour, minimum, night;
    };
    const std::vector<Cat> cats = {
        {"STD", "Bus standard 12 m", 95, 12.0, 2.1, 58, 220, 0},
        {"ART", "Bus articulé 18 m", 140, 18.0, 2.8, 72, 300, 0},
        {"MID", "Midibus 9 m", 60, 9.5, 1.8, 52, 180, 0},
        {"CAR", "Autocar grand tourisme", 55, 12.9, 2.4, 62, 350, 160},
        {"MINI", "Minibus 16 places", 16, 7.0, 1.4, 45, 150, 120},
    };
    std::map<std::string, Uuid> cat_ids;
    for (const auto& c : cats) {
        VehicleCategory v;
        v.id = w.new_id();
        v.code = c.code;
        v.name = c.name;
        v.seats = c.seats;
        v.lengthMeters = c.length;
        v.pricePerKm = c.km;
        v.pricePerHour = c.hour;
        v.minimumPrice = c.minimum;
        if (c.night > 0) v.nightStayPrice = c.night;
        cat_ids[c.code] = v.id;
        w.add("vehicle-categories", v);
    }

    const char* letters = "ABCDEFGHJKLMNPQRSTVWXYZ";
    for (int i = 0; i < 30; ++i) {
        const Model& m = kModels[static_cast<std::size_t>(i < 12 ? i % 3 : 3 + i % 4)];
        Vehicle v;
        v.id = w.new_id();
        v.establishmentId = i < 24 ? main.id : second.id;
        char buf[32];
        std::snprintf(buf, sizeof buf, "%d", 101 + i);
        v.fleetNumber = buf;
        std::snprintf(buf, sizeof buf, "%c%c-%03d-%c%c", letters[(i * 7) % 23], letters[(i * 3 + 5) % 23],
                      100 + (i * 37) % 900, letters[(i * 11 + 2) % 23], letters[(i * 5 + 9) % 23]);
        v.registration = buf;
        v.categoryId = cat_ids[m.category];
        v.make = m.make;
        v.model = m.model;
        v.seats = m.seats;
        v.standing = m.standing;
        v.wheelchairPlaces = m.wheelchair;
        v.energy = m.energy;
        v.batteryKwh = m.battery;
        v.consumptionKwhPerKm = m.consumption;
        v.status = i == 7 ? "Immobilized" : i >= 27 ? "Reserve" : "InService";
        v.firstRegistration = Date::from_ymd(w.today.year - 1 - (i % 11), 1 + (i % 12), 1 + (i % 27));
        v.odometer = 40000 + ((i * 48611) % 520000);
        v.technicalInspectionDue = w.day(i == 3 ? -2 : 8 + i * 11);
        v.tachographDue = w.day(20 + i * 17);
        v.insuranceDue = w.day(i == 5 ? 6 : 60 + i * 5);
        if (i == 7) v.notes = "Boîte de vitesses en réparation";
        w.add("vehicles", v);
    }
}

}  // namespace melvora::demo
