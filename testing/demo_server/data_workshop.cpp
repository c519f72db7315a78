// Workshop: maintenance plans, work orders, parts and their stock movements.
#include <cmath>

#include "records/fleet.hpp"
#include "records/workshop.hpp"
#include "world.hpp"

namespace melvora::demo {

void build_workshop(World& w) {
    w.define<WorkOrder>("work-orders");
    w.define<Part>("parts");
    w.define<MaintenancePlan>("maintenance-plans");
    const auto vehicles = w.records<Vehicle>("vehicles");
    const auto categories = w.records<VehicleCategory>("vehicle-categories");

    struct P {
        const char* name;
        const char* kind;
        std::optional<int> km, months;
        bool immobilizes;
        std::size_t category;
    };
    const std::vector<P> plans = {
        {"Vidange et filtres", "Preventive", 30000, 12, true, 0},
        {"Révision générale autocar", "Preventive", 60000, 24, true, 3},
        {"Contrôle des freins", "Preventive", 20000, 6, true, 0},
        {"Contrôle climatisation", "Preventive", {}, 12, false, 3},
        {"Contrôle du chronotachygraphe", "Regulatory", {}, 24, false, 3},
    };
    std::vector<MaintenancePlan> ps;
    for (const auto& p : plans) {
        MaintenancePlan m;
        m.id = w.new_id();
        m.name = p.name;
        m.kind = p.kind;
        m.categoryId = categories[p.category].id;
        m.intervalKm = p.km;
        m.intervalMonths = p.months;
        m.immobilizes = p.immobilizes;
        ps.push_back(m);
        w.add("maintenance-plans", m);
    }

    struct O {
        std::size_t vehicle;
        int plan;  ///< -1: none
        const char* kind;
        const char* status;
        const char* title;
        int from, to;
        bool immobilizes;
        double cost;
    };
    const std::vector<O> orders = {
        {7, -1, "Corrective", "InProgress", "Remplacement de la boîte de vitesses", -3, 4, true, 4200},
        {14, 0, "Preventive", "Planned", "Vidange 60 000 km", 0, 0, true, 380},
        {2, 2, "Preventive", "Planned", "Contrôle des freins", 3, 3, true, 240},
        {20, 1, "Preventive", "Planned", "Révision générale", 9, 11, true, 1650},
        {5, -1, "Corrective", "Done", "Remplacement du rétroviseur droit", -8, -8, false, 310},
        {11, -1, "Corrective", "Done", "Réparation de la rampe PMR", -15, -14, true, 520},
        {25, 3, "Preventive", "Cancelled", "Contrôle climatisation", -2, -2, false, 0},
    };
    std::vector<WorkOrder> os;
    for (const auto& o : orders) {
        WorkOrder x;
        x.id = w.new_id();
        x.vehicleId = vehicles[o.vehicle].id;
        if (o.plan >= 0) x.planId = ps[static_cast<std::size_t>(o.plan)].id;
        x.kind = o.kind;
        x.status = o.status;
        x.title = o.title;
        x.startDate = w.day(o.from);
        x.endDate = w.day(o.to);
        x.immobilizes = o.immobilizes;
        x.odometer = vehicles[o.vehicle].odometer;
        x.workshop = "Atelier des Pradelles";
        if (o.cost > 0) x.cost = o.cost;
        os.push_back(x);
        w.add("work-orders", x);
    }

    struct Pt {
        const char* ref;
        const char* name;
        const char* unit;
        double stock, min, cost;
        const char* location;
        const char* supplier;
    };
    const std::vector<Pt> parts = {
        {"FH-2231", "Filtre à huile", "pièce", 14, 6, 18.5, "Rayon A1", "Brenne Poids Lourds"},
        {"FG-0870", "Filtre à gazole", "pièce", 4, 6, 32.9, "Rayon A1", "Brenne Poids Lourds"},
        {"HM-15W40", "Huile moteur 15W40", "L", 320, 100, 4.2, "Cuve 2", "Lubrifiants du Causse"},
        {"PL-22575", "Pneumatique 275/70 R22.5", "pièce", 8, 4, 410, "Stock pneus", "Pneus Vialette"},
        {"AMP-H7", "Ampoule H7 24 V", "pièce", 36, 10, 6.8, "Rayon C3", "Brenne Poids Lourds"},
        {"PL-FR01", "Plaquettes de frein (jeu)", "jeu", 3, 4, 145, "Rayon B2", "Freinage Service Sud"},
        {"ADB-10", "AdBlue", "L", 900, 300, 0.65, "Cuve 3", "Lubrifiants du Causse"},
        {"BAL-EG", "Balai d'essuie-glace 1 m", "pièce", 11, 4, 24, "Rayon C1", "Brenne Poids Lourds"},
    };
    std::vector<Part> pts;
    for (const auto& p : parts) {
        Part x;
        x.id = w.new_id();
        x.reference = p.ref;
        x.name = p.name;
        x.unit = p.unit;
        x.stock = p.stock;
        x.minStock = p.min;
        x.unitCost = p.cost;
        x.location = p.location;
        x.supplier = p.supplier;
        pts.push_back(x);
        w.add("parts", x);
    }

    // Stock movements, shown with the parts and on the work orders that used them.
    json::Value::Array movements;
    auto move = [&](std::size_t part, std::optional<std::size_t> order, const char* kind, double qty, int day) {
        StockMovementDto m;
        m.id = w.new_id();
        m.partId = pts[part].id;
        m.part = pts[part].name;
        m.unit = pts[part].unit;
        m.at = w.at(day, 10 * 3600);
        m.kind = kind;
        m.quantity = qty;
        m.unitCost = pts[part].unitCost;
        m.cost = std::round(qty * pts[part].unitCost.value_or(0) * 100) / 100;
        if (order) {
            m.workOrderId = os[*order].id;
            m.workOrder = os[*order].title;
        }
        m.author = "Atelier";
        movements.push_back(World::to_value(m));
    };
    move(0, 4, "Issue", 1, -8);
    move(2, 4, "Issue", 28, -8);
    move(4, 5, "Issue", 2, -15);
    move(3, std::nullopt, "Receipt", 4, -20);
    move(6, std::nullopt, "Receipt", 600, -10);
    move(1, std::nullopt, "Count", 4, -1);
    w.singletons["stock-movements"] = std::move(movements);
}

}  // namespace melvora::demo
