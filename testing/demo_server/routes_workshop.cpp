// The workshop: maintenance due dates, vehicle checks and the drivers' check list, vehicles to
// prepare, energy consumption, stock counts and receipts, and the parts used by work orders.

#include <algorithm>
#include <cmath>

#include "api/endpoints/workshop.hpp"
#include "planning.hpp"
#include "records/fleet.hpp"
#include "records/work_order_parts.hpp"
#include "records/workshop.hpp"
#include "router.hpp"

namespace melvora::demo {
namespace {

double number_member(const json::Value& v, const std::string& key, double fallback) {
    if (auto* o = v.get_if<json::Value::Object>())
        if (auto it = o->find(key); it != o->end()) {
            if (auto* d = it->second.get_if<double>()) return *d;
            if (auto* i = it->second.get_if<std::int64_t>()) return static_cast<double>(*i);
            if (auto* u = it->second.get_if<std::uint64_t>()) return static_cast<double>(*u);
        }
    return fallback;
}

std::optional<std::string> workshop_text_member(const json::Value& v, const std::string& key) {
    if (auto* o = v.get_if<json::Value::Object>())
        if (auto it = o->find(key); it != o->end())
            if (auto* s = it->second.get_if<std::string>()) return *s;
    return std::nullopt;
}

json::Value::Array& movements(World& w) { return *w.singletons.at("stock-movements").get_if<json::Value::Array>(); }

/// Applies a change to the stored part and notes the stock movement.
Part change_part(World& w, const Uuid& id, const char* kind, double quantity, std::optional<double> unit_cost,
                 std::optional<std::string> note, std::optional<std::pair<Uuid, std::string>> order, const std::string& author) {
    for (auto& v : w.collections.at("parts").items) {
        if (id_of(v) != id) continue;
        auto part = *json::decode<Part>(json::encode(v));
        if (std::string(kind) == "Count") part.stock = quantity;
        else if (std::string(kind) == "Receipt") part.stock += quantity;
        else part.stock -= quantity;
        if (unit_cost) part.unitCost = unit_cost;
        v = World::to_value(part);
        StockMovementDto m;
        m.id = w.new_id();
        m.partId = part.id;
        m.part = part.name;
        m.unit = part.unit;
        m.at = DateTime{static_cast<std::int64_t>(std::time(nullptr)), 0};
        m.kind = kind;
        m.quantity = quantity;
        m.unitCost = part.unitCost;
        m.cost = std::round(quantity * part.unitCost.value_or(0) * 100) / 100;
        if (order) {
            m.workOrderId = order->first;
            m.workOrder = order->second;
        }
        m.note = note;
        m.author = author;
        movements(w).push_back(World::to_value(m));
        return part;
    }
    throw Refusal{404, "Pièce introuvable"};
}

WorkOrderPartsDto order_parts(World& w, const Uuid& order) {
    WorkOrderPartsDto out;
    for (const auto& v : movements(w)) {
        auto m = json::decode<StockMovementDto>(json::encode(v));
        if (!m || m->workOrderId != order || m->kind != "Issue") continue;
        out.total += m->cost;
        out.parts.push_back(*m);
    }
    out.total = std::round(out.total * 100) / 100;
    return out;
}

WorkOrder order_in(World& w, const Uuid& id) {
    for (const auto& o : w.records<WorkOrder>("work-orders"))
        if (o.id == id) return o;
    throw Refusal{404, "Ordre de travail introuvable"};
}

std::vector<MaintenanceDueDto> maintenance_due(World& w) {
    std::vector<MaintenanceDueDto> out;
    const auto vehicles = w.records<Vehicle>("vehicles");
    const auto orders = w.records<WorkOrder>("work-orders");
    for (const auto& p : w.records<MaintenancePlan>("maintenance-plans")) {
        std::size_t n = 0;
        for (const auto& v : vehicles) {
            if (p.vehicleId ? v.id != *p.vehicleId : (p.categoryId && v.categoryId != p.categoryId)) continue;
            ++n;
            MaintenanceDueDto d;
            d.planId = p.id;
            d.plan = p.name;
            d.kind = p.kind;
            d.immobilizes = p.immobilizes;
            d.vehicleId = v.id;
            d.vehicle = v.fleetNumber + " · " + v.registration.value_or("");
            d.odometer = v.odometer;
            const int spread = static_cast<int>((n * 53) % 120) - 20;
            d.lastDone = w.day(spread - 30 * p.intervalMonths.value_or(12));
            d.nextDate = w.day(spread);
            d.daysLeft = spread;
            if (p.intervalKm && v.odometer) {
                d.lastKm = *v.odometer - *p.intervalKm + static_cast<int>((n * 2711) % 6000);
                d.nextKm = *d.lastKm + *p.intervalKm;
                d.kmLeft = *d.nextKm - *v.odometer;
            }
            for (const auto& o : orders)
                if (o.planId == p.id && o.vehicleId == v.id && (o.status == "Planned" || o.status == "InProgress")) d.openOrderId = o.id;
            const bool overdue = spread < 0 || (d.kmLeft && *d.kmLeft < 0);
            d.state = d.openOrderId ? "Planned" : overdue ? "Overdue" : spread < 30 ? "Soon" : "Ok";
            out.push_back(std::move(d));
        }
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.daysLeft < b.daysLeft; });
    return out;
}

}  // namespace

void add_workshop_routes(Router& r) {
    r.get("api/maintenance/due", [](World& w, const Call&) { return reply(maintenance_due(w)); });
    r.get("api/vehicle-checks", [](World& w, const Call& call) {
        const Date from = call.date_arg("from"), to = call.date_arg("to");
        const bool only_defects = call.arg("defects") == "true";
        json::Value::Array out;
        for (const auto& c : w.collections.at("vehicle-checks").items) {
            auto day = json::decode<Date>("\"" + workshop_text_member(c, "date").value_or("") + "\"");
            if (!day || *day < from || to < *day) continue;
            const auto& o = *c.get_if<json::Value::Object>();
            if (only_defects && o.at("defects").get_if<json::Value::Array>()->empty()) continue;
            out.push_back(c);
        }
        return Answer::json(json::encode(json::Value(std::move(out))));
    });
    r.get("api/vehicle-checks/list", [](World& w, const Call&) { return Answer::json(json::encode(w.singletons.at("check-list"))); });
    r.put("api/vehicle-checks/list", [](World& w, const Call& call) {
        w.singletons["check-list"] = World::to_value(body_as<CheckListDto>(call));
        return Answer::json(json::encode(w.singletons.at("check-list")));
    });
    r.get("api/vehicle-checks/prepare", [](World& w, const Call& call) {
        const Date day = call.arg("date") ? call.date_arg("date") : w.today;
        const DayPlan plan = plan_of(w, day);
        const auto orders = w.records<WorkOrder>("work-orders");
        std::vector<PrepareVehicleDto> out;
        for (const auto& v : w.records<Vehicle>("vehicles")) {
            PrepareVehicleDto p;
            p.vehicleId = v.id;
            p.vehicle = v.fleetNumber + " · " + v.registration.value_or("");
            p.odometer = v.odometer;
            for (const auto& item : plan.items)
                if (item.circulation.vehicleId == v.id && !item.circulation.cancelled) {
                    ++p.services;
                    p.firstStart = p.firstStart ? std::min(*p.firstStart, item.circulation.start) : item.circulation.start;
                }
            if (auto it = plan.unavailable_vehicles.find(v.id); it != plan.unavailable_vehicles.end()) p.unavailable = it->second;
            for (const auto& o : orders)
                if (o.vehicleId == v.id && (o.status == "Planned" || o.status == "InProgress")) p.openOrders.push_back(o.title);
            for (const auto& c : w.collections.at("vehicle-checks").items)
                if (workshop_text_member(c, "vehicleId") == v.id.to_string())
                    for (const auto& d : *c.get_if<json::Value::Object>()->at("defects").get_if<json::Value::Array>())
                        p.lastDefects.push_back(workshop_text_member(d, "item").value_or(""));
            out.push_back(std::move(p));
        }
        return reply(out);
    });
    r.get("api/vehicle-checks/consumption", [](World& w, const Call& call) {
        const auto from = call.date_arg("from"), to = call.date_arg("to");
        const auto days = static_cast<std::int32_t>(std::max<std::int64_t>(1, to.days_since_epoch() - from.days_since_epoch()));
        std::vector<ConsumptionDto> out;
        std::size_t n = 0;
        for (const auto& v : w.records<Vehicle>("vehicles")) {
            ++n;
            if (v.status == "Retired") continue;
            ConsumptionDto c;
            c.vehicleId = v.id;
            c.vehicle = v.fleetNumber + " · " + v.registration.value_or("");
            c.energy = v.energy;
            const bool electric = v.energy == "Electric";
            c.unit = electric ? "kWh" : v.energy == "Gnv" ? "kg" : "L";
            c.readings = days / 2;
            c.kilometers = days * static_cast<std::int32_t>(140 + (n * 17) % 90);
            c.lastOdometer = v.odometer;
            if (v.odometer) c.firstOdometer = *v.odometer - c.kilometers;
            const double per100 = electric ? 115 + static_cast<double>(n % 9) : 31 + static_cast<double>(n % 11) * 0.8;
            c.energyAdded = std::round(c.kilometers * per100) / 100;
            c.perHundred = std::round(per100 * 10) / 10;
            out.push_back(std::move(c));
        }
        return reply(out);
    });
    r.post("api/parts/{}/count", [](World& w, const Call& call) {
        auto body = body_as<json::Value>(call);
        return reply(change_part(w, call.id(), "Count", number_member(body, "stock", 0), std::nullopt, workshop_text_member(body, "note"),
                                 std::nullopt, call.user));
    });
    r.post("api/parts/{}/receipts", [](World& w, const Call& call) {
        auto body = body_as<json::Value>(call);
        std::optional<double> cost;
        if (number_member(body, "unitCost", -1) >= 0) cost = number_member(body, "unitCost", 0);
        return reply(change_part(w, call.id(), "Receipt", number_member(body, "quantity", 0), cost, workshop_text_member(body, "note"),
                                 std::nullopt, call.user));
    });
    r.get("api/work-orders/{}/parts", [](World& w, const Call& call) {
        order_in(w, call.id());
        return reply(order_parts(w, call.id()));
    });
    r.post("api/work-orders/{}/parts", [](World& w, const Call& call) {
        const WorkOrder order = order_in(w, call.id());
        auto body = body_as<json::Value>(call);
        auto part = Uuid::parse(workshop_text_member(body, "partId").value_or(""));
        if (!part) throw Refusal{400, "Pièce attendue"};
        change_part(w, *part, "Issue", number_member(body, "quantity", 1), std::nullopt, std::nullopt,
                    std::pair{order.id, order.title}, call.user);
        return reply(order_parts(w, order.id));
    });
    r.del("api/work-orders/{}/parts/{}", [](World& w, const Call& call) {
        const Uuid order = call.id(0), movement = call.id(1);
        auto& list = movements(w);
        for (auto it = list.begin(); it != list.end(); ++it) {
            auto m = json::decode<StockMovementDto>(json::encode(*it));
            if (!m || m->id != movement || m->workOrderId != order) continue;
            // The part goes back on the shelf.
            for (auto& v : w.collections.at("parts").items)
                if (m->partId && id_of(v) == *m->partId) {
                    auto part = *json::decode<Part>(json::encode(v));
                    part.stock += m->quantity;
                    v = World::to_value(part);
                }
            list.erase(it);
            return reply(order_parts(w, order));
        }
        throw Refusal{404, "Sortie de pièce introuvable"};
    });
}

}  // namespace melvora::demo
