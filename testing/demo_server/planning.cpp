#include "planning.hpp"

#include <algorithm>

#include "records/commerce.hpp"
#include "records/fleet.hpp"
#include "records/operating_day.hpp"
#include "records/regular_services.hpp"
#include "records/staff.hpp"
#include "scheduling.hpp"

namespace melvora::demo {
namespace {

/// Duties of the weekday left without a driver, so that the planner has something to cover.
constexpr std::size_t kUncoveredDuties = 3;

bool runs_on(const Segment& s, const Date& day) {
    if (s.validFrom && day < *s.validFrom) return false;
    if (s.validTo && *s.validTo < day) return false;
    if (std::find(s.excludedDates.begin(), s.excludedDates.end(), day) != s.excludedDates.end()) return false;
    if (std::find(s.addedDates.begin(), s.addedDates.end(), day) != s.addedDates.end()) return true;
    static const char* names[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    const int wd = weekday_of(day);
    if (s.weekdays == "All") return true;
    if (s.weekdays == "MondayToFriday") return wd < 5;
    return s.weekdays.find(names[wd]) != std::string::npos;
}

bool covers(const Unavailability& u, const Date& day) {
    return (!u.startDate || !(day < *u.startDate)) && (!u.endDate || !(*u.endDate < day));
}

std::string kind_label(const std::string& kind) {
    static const std::map<std::string, std::string> labels = {
        {"Leave", "Congés"}, {"Sickness", "Maladie"}, {"Training", "Formation"}, {"Rest", "Repos"},
        {"Maintenance", "Entretien"}, {"Breakdown", "Panne"}, {"Other", "Autre"}};
    auto it = labels.find(kind);
    return it == labels.end() ? kind : it->second;
}

std::string name_of(const Driver& d) { return d.lastName + " " + d.firstName; }

}  // namespace

std::string override_key(const Date& day, const Uuid& item) { return "override/" + day.to_string() + "/" + item.to_string(); }

PlanRecords PlanRecords::of(const World& w) {
    return {w.records<Driver>("drivers"),           w.records<Vehicle>("vehicles"),
            w.records<Customer>("customers"),       w.records<Subcontractor>("subcontractors"),
            w.records<Unavailability>("unavailabilities"), w.records<Segment>("segments")};
}

DayPlan plan_of(World& w, const Date& day) { return plan_of(w, day, PlanRecords::of(w)); }

DayPlan plan_of(World& w, const Date& day, const PlanRecords& records) {
    DayPlan plan;
    plan.day = day;
    const auto& drivers = records.drivers;
    const auto& vehicles = records.vehicles;
    const auto& customers = records.customers;
    const auto& subcontractors = records.subcontractors;
    for (const auto& u : records.unavailabilities) {
        if (!covers(u, day)) continue;
        if (u.driverId) plan.unavailable_drivers[*u.driverId] = kind_label(u.kind);
        if (u.vehicleId) plan.unavailable_vehicles[*u.vehicleId] = kind_label(u.kind);
    }
    for (const auto& v : vehicles)
        if (v.status == "Immobilized" && !plan.unavailable_vehicles.count(v.id)) plan.unavailable_vehicles[v.id] = "Immobilisé";

    // The line duties of the day: drivers in staff order, vehicles in fleet order, skipping the unavailable.
    Network& net = w.main_network();
    const ServicePatternDto* pattern = pattern_for(net, day);
    std::vector<const DutyDto*> duties;
    if (pattern)
        for (const auto& d : net.duties)
            if (d.servicePatternId == pattern->id && !d.trips.empty()) duties.push_back(&d);
    std::vector<Uuid> free_drivers, free_vehicles;
    for (std::size_t i = 0; i < drivers.size() && i < 64; ++i)
        if (drivers[i].active && !plan.unavailable_drivers.count(drivers[i].id)) free_drivers.push_back(drivers[i].id);
    // The regular services keep their own vehicles.
    const auto& segments = records.segments;
    for (const auto& v : vehicles) {
        const bool kept = std::any_of(segments.begin(), segments.end(), [&](const Segment& s) { return s.defaultVehicleId == v.id; });
        if (v.status != "Retired" && !kept && !plan.unavailable_vehicles.count(v.id)) free_vehicles.push_back(v.id);
    }
    std::map<Uuid, Uuid> block_vehicle;
    std::size_t next_vehicle = 0;
    for (std::size_t k = 0; k < duties.size(); ++k) {
        const DutyDto& d = *duties[k];
        PlanItem item;
        item.duty = true;
        item.work = d.workSeconds;
        CirculationDto& c = item.circulation;
        c.segmentId = d.id;
        c.code = d.code;
        c.label = "Service " + d.code + " · ligne " + d.trips.front().line;
        c.activity = "RegularLine";
        c.start = d.signOn;
        c.end = d.signOff;
        c.from = "Dépôt des Pradelles";
        c.to = d.trips.back().toStop;
        c.links = std::to_string(d.trips.size()) + " courses";
        if (k < duties.size() - std::min(duties.size(), kUncoveredDuties) && k < free_drivers.size()) c.driverId = free_drivers[k];
        for (const auto& t : net.trips)
            if (t.trip.id == d.trips.front().id && t.trip.vehicleBlockId) {
                auto it = block_vehicle.find(*t.trip.vehicleBlockId);
                if (it == block_vehicle.end() && next_vehicle < free_vehicles.size())
                    it = block_vehicle.emplace(*t.trip.vehicleBlockId, free_vehicles[next_vehicle++]).first;
                if (it != block_vehicle.end()) c.vehicleId = it->second;
            }
        plan.items.push_back(std::move(item));
    }

    for (const auto& s : segments) {
        if (!runs_on(s, day)) continue;
        PlanItem item;
        item.work = s.arrivalTime - s.departureTime + 60 * (s.minutesBefore + s.minutesAfter);
        CirculationDto& c = item.circulation;
        c.segmentId = s.id;
        c.code = s.code;
        c.label = s.label;
        c.activity = s.activity;
        c.start = s.departureTime;
        c.end = s.arrivalTime;
        c.from = s.departureLocation;
        c.to = s.arrivalLocation;
        c.customerId = s.customerId;
        for (const auto& cu : customers)
            if (s.customerId && cu.id == *s.customerId) c.customer = cu.name;
        c.driverId = s.defaultDriverId;
        c.vehicleId = s.defaultVehicleId;
        c.passengers = s.passengers;
        c.requiresCollectiveTicket = s.requiresCollectiveTicket;
        c.subcontractorId = s.subcontractorId;
        c.subcontractPrice = s.subcontractPrice;
        for (const auto& sub : subcontractors)
            if (s.subcontractorId && sub.id == *s.subcontractorId) c.subcontractor = sub.name;
        plan.items.push_back(std::move(item));
    }

    for (auto& item : plan.items) {
        auto& c = item.circulation;
        auto it = w.singletons.find(override_key(day, c.segmentId));
        if (it == w.singletons.end()) continue;
        auto o = json::decode<SegmentOverrideInput>(json::encode(it->second));
        if (!o) continue;
        c.isOverride = true;
        c.driverId = o->driverId;
        c.vehicleId = o->vehicleId;
        c.cancelled = o->cancelled;
        c.notes = o->notes;
        c.subcontractorId = o->subcontractorId;
        c.subcontractPrice = o->subcontractPrice;
        c.subcontractor.reset();
        for (const auto& sub : subcontractors)
            if (o->subcontractorId && sub.id == *o->subcontractorId) c.subcontractor = sub.name;
        c.cancellationReason = o->cancellationReason;
        c.billableIfCancelled = o->billableIfCancelled;
        c.paidIfCancelled = o->paidIfCancelled;
    }
    for (auto& item : plan.items)
        if (!item.circulation.cancelled) item.circulation.cancellationReason = "None";
    std::sort(plan.items.begin(), plan.items.end(),
              [](const PlanItem& a, const PlanItem& b) { return a.circulation.start < b.circulation.start; });
    return plan;
}

DayPlanDto plan_reply(World& w, const DayPlan& plan) {
    DayPlanDto out;
    out.date = plan.day;
    const auto drivers = w.records<Driver>("drivers");
    const auto vehicles = w.records<Vehicle>("vehicles");
    for (const auto& item : plan.items) out.circulations.push_back(item.circulation);
    auto is_duty = [&](std::size_t i) { return plan.items[i].duty; };

    for (auto& c : out.circulations) {
        if (c.cancelled) continue;
        if (!c.driverId && !c.subcontractorId) {
            c.hasConflict = true;
            out.conflicts.push_back({"Warning", c.code + " : aucun conducteur affecté", c.segmentId, std::nullopt, std::nullopt});
        }
        if (!c.vehicleId && !c.subcontractorId)
            out.conflicts.push_back({"Warning", c.code + " : aucun véhicule affecté", c.segmentId, std::nullopt, std::nullopt});
        if (c.driverId && plan.unavailable_drivers.count(*c.driverId)) {
            c.hasConflict = true;
            std::string who;
            for (const auto& d : drivers)
                if (d.id == *c.driverId) who = name_of(d);
            out.conflicts.push_back({"Error", c.code + " : " + who + " est indisponible (" + plan.unavailable_drivers.at(*c.driverId) + ")",
                                     c.segmentId, c.driverId, std::nullopt});
        }
        if (c.vehicleId && plan.unavailable_vehicles.count(*c.vehicleId)) {
            c.hasConflict = true;
            out.conflicts.push_back({"Error", c.code + " : véhicule indisponible (" + plan.unavailable_vehicles.at(*c.vehicleId) + ")",
                                     c.segmentId, std::nullopt, c.vehicleId});
        }
    }
    // Two services of one driver or vehicle at the same time.
    for (std::size_t i = 0; i < out.circulations.size(); ++i)
        for (std::size_t j = i + 1; j < out.circulations.size(); ++j) {
            auto& a = out.circulations[i];
            auto& b = out.circulations[j];
            if (a.cancelled || b.cancelled || b.start >= a.end) continue;
            if (a.driverId && a.driverId == b.driverId) {
                a.hasConflict = b.hasConflict = true;
                out.conflicts.push_back({"Error", a.code + " et " + b.code + " se chevauchent pour le même conducteur", b.segmentId, b.driverId, std::nullopt});
            }
            // Two duties of one block hand the vehicle over at the relief: no conflict.
            if (a.vehicleId && a.vehicleId == b.vehicleId && !(is_duty(i) && is_duty(j)))
                out.conflicts.push_back({"Warning", a.code + " et " + b.code + " se chevauchent pour le même véhicule", b.segmentId, std::nullopt, b.vehicleId});
        }

    for (const auto& d : drivers) {
        if (!d.active) continue;
        PlanResourceDto r;
        r.id = d.id;
        r.label = name_of(d);
        r.detail = d.employeeNumber;
        if (auto it = plan.unavailable_drivers.find(d.id); it != plan.unavailable_drivers.end()) r.unavailable = it->second;
        for (std::size_t i = 0; i < plan.items.size(); ++i) {
            const auto& c = plan.items[i].circulation;
            if (c.cancelled || c.driverId != d.id) continue;
            ++r.count;
            r.firstStart = r.firstStart ? std::min(*r.firstStart, c.start) : c.start;
            r.lastEnd = r.lastEnd ? std::max(*r.lastEnd, c.end) : c.end;
            r.workSeconds += plan.items[i].work;
        }
        DriverCountersDto counters;
        counters.consecutiveDays = 1 + static_cast<std::int32_t>(d.employeeNumber.back() - '0') % 6;
        counters.restBefore = 11 * 3600 + 1800;
        counters.weekWork = r.workSeconds * std::min(5, counters.consecutiveDays);
        counters.fortnightWork = counters.weekWork * 2;
        counters.fortnightDays = counters.consecutiveDays + 4;
        counters.overtime = std::max(0, counters.weekWork - 35 * 3600);
        counters.alert = counters.consecutiveDays >= 6;
        r.counters = counters;
        out.drivers.push_back(std::move(r));
    }
    for (const auto& v : vehicles) {
        PlanResourceDto r;
        r.id = v.id;
        r.label = v.fleetNumber;
        r.detail = v.registration;
        if (auto it = plan.unavailable_vehicles.find(v.id); it != plan.unavailable_vehicles.end()) r.unavailable = it->second;
        for (const auto& item : plan.items) {
            const auto& c = item.circulation;
            if (c.cancelled || c.vehicleId != v.id) continue;
            ++r.count;
            r.firstStart = r.firstStart ? std::min(*r.firstStart, c.start) : c.start;
            r.lastEnd = r.lastEnd ? std::max(*r.lastEnd, c.end) : c.end;
            r.workSeconds += c.end - c.start;
        }
        out.vehicles.push_back(std::move(r));
    }
    std::vector<PlanResourceDto> subs;
    for (const auto& s : w.records<Subcontractor>("subcontractors")) {
        PlanResourceDto r;
        r.id = s.id;
        r.label = s.name;
        r.detail = s.city;
        for (const auto& item : plan.items)
            if (item.circulation.subcontractorId == s.id && !item.circulation.cancelled) ++r.count;
        subs.push_back(std::move(r));
    }
    out.subcontractors = std::move(subs);
    std::vector<std::string> volunteers;
    for (std::size_t i = 76; i < drivers.size() && volunteers.size() < 3; ++i) volunteers.push_back(name_of(drivers[i]));
    out.volunteers = volunteers;
    if (auto it = w.singletons.find("day-note/" + plan.day.to_string()); it != w.singletons.end())
        if (auto note = json::decode<OperationalDayNoteDto>(json::encode(it->second))) out.dayNote = *note;
    return out;
}

PtaApplyResultDto apply_pta(World& w, const AdaptedTransportPlanDto& plan, const Date& day) {
    PtaApplyResultDto out;
    out.date = day;
    out.planName = plan.name;
    const DayPlan today = plan_of(w, day);
    std::size_t n = 0;
    for (const auto& item : today.items) {
        // Keeps the plan's share of the services, cancelling the others evenly.
        if (static_cast<std::int32_t>((++n * 37) % 100) < plan.coveragePercent) continue;
        SegmentOverrideInput o;
        o.driverId = item.circulation.driverId;
        o.vehicleId = item.circulation.vehicleId;
        o.cancelled = true;
        o.cancellationReason = plan.defaultReason;
        o.billableIfCancelled = plan.billableIfCancelled;
        o.paidIfCancelled = plan.paidIfCancelled;
        o.notes = plan.name;
        w.singletons[override_key(day, item.circulation.segmentId)] = World::to_value(o);
        if (item.duty) {
            ++out.cancelledDuties;
            ++out.cancelledBlocks;
        } else {
            ++out.cancelledSegments;
        }
    }
    OperationalDayNoteDto note;
    note.date = day;
    note.summary = "Plan de transport adapté appliqué : " + plan.name;
    note.activePtaId = plan.id;
    note.activePtaName = plan.name;
    note.updatedAt = DateTime{static_cast<std::int64_t>(std::time(nullptr)), 0};
    w.singletons["day-note/" + day.to_string()] = World::to_value(note);
    out.message = plan.name + " : " + std::to_string(out.cancelledDuties) + " service(s) agent et " +
                  std::to_string(out.cancelledSegments) + " prestation(s) supprimés";
    return out;
}

PtaApplyResultDto revert_pta(World& w, const Date& day) {
    PtaApplyResultDto out;
    out.date = day;
    const std::string prefix = "override/" + day.to_string() + "/";
    for (auto it = w.singletons.begin(); it != w.singletons.end();) {
        if (it->first.rfind(prefix, 0) == 0) {
            ++out.cancelledSegments;
            it = w.singletons.erase(it);
        } else {
            ++it;
        }
    }
    if (auto it = w.singletons.find("day-note/" + day.to_string()); it != w.singletons.end())
        if (auto note = json::decode<OperationalDayNoteDto>(json::encode(it->second))) {
            out.planName = note->activePtaName.value_or("");
            note->activePtaId.reset();
            note->activePtaName.reset();
            it->second = World::to_value(*note);
        }
    out.message = "Plan de transport adapté retiré : journée rétablie";
    return out;
}

}  // namespace melvora::demo
