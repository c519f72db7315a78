// Day operations: the day plan and its changes, replacements, realised hours, the day note,
// automatic assignment, adapted transport plans, services not produced, due-date alerts and the
// monthly subcontracting statement.

#include <algorithm>
#include <cmath>

#include "bodies/day_ops_bodies.hpp"
#include "lookup.hpp"
#include "planning.hpp"
#include "records/commerce.hpp"
#include "records/fleet.hpp"
#include "records/operating_day.hpp"
#include "records/regular_services.hpp"
#include "records/staff.hpp"
#include "router.hpp"
#include "scheduling.hpp"
#include "shapes.hpp"

namespace melvora::demo {
namespace {

/// The realised times saved for the day over the row the plan gives.
void apply_saved_actuals(const World& w, const Date& day, ActualRowDto& a) {
    // Saved rows live in one singleton per day, under "actuals/" plus the date, as an object keyed
    // by the item id. A missing day, a missing row or a value of another shape leaves the planned
    // row as it came in.
    auto it = w.singletons.find("actuals/" + day.to_string());
    if (it == w.singletons.end()) return;
    const auto* by_item = it->second.get_if<json::Value::Object>();
    if (!by_item) return;
    auto row = by_item->find(a.itemId.to_string());
    if (row == by_item->end()) return;
    const auto* o = row->second.get_if<json::Value::Object>();
    if (!o) return;
    // Reads a time as a number, whether the JSON value holds it signed or unsigned. An absent key,
    // a null, a text or a decimal number all come back as no value.
    auto seconds = [&](const char* key) -> std::optional<std::int32_t> {
        auto f = o->find(key);
        if (f == o->end()) return std::nullopt;
        if (const auto* i = f->second.get_if<std::int64_t>()) return static_cast<std::int32_t>(*i);
        if (const auto* u = f->second.get_if<std::uint64_t>()) return static_cast<std::int32_t>(*u);
        return std::nullopt;
    };
    // A saved row replaces the three fields together and is not merged with them: a row that
    // carries only "end" also clears the start and the reason set earlier. The signaled field is
    // not touched here.
    a.actualStart = seconds("start");
    a.actualEnd = seconds("end");
    auto reason = o->find("reason");
    const auto* text = reason == o->end() ? nullptr : reason->second.get_if<std::string>();
    a.reason = text ? std::optional<std::string>(*text) : std::nullopt;
}

// Reads a date from one of the variable pieces of the path, the first by default. The text is
// wrapped in quotes because the decoder expects a JSON string. A missing piece and an unreadable
// date both end in the same 404, so the handlers below can use the result without checking it.
Date day_at(const Call& call, std::size_t piece = 0) {
    if (piece < call.params.size())
        if (auto d = json::decode<Date>("\"" + call.params[piece] + "\"")) return *d;
    throw Refusal{404, "Date invalide"};
}

// Searches the plans of every network, since the routes under api/pta carry no network id. The
// result refers to the stored plan, so writing to it changes the world, and it must not be used
// after plans are added to or erased from that network's list.
AdaptedTransportPlanDto& pta_in(World& w, const Uuid& id) {
    for (auto& n : w.networks)
        for (auto& p : n.ptas)
            if (p.id == id) return p;
    throw Refusal{404, "Plan de transport adapté introuvable"};
}

// Shared by creation and update, so both accept the same fields. The id and networkId are left
// alone: creation sets them itself and an update keeps the stored ones. Each field listed is
// overwritten, with nothing kept from its former value.
void operations_apply(AdaptedTransportPlanDto& p, const AdaptedTransportPlanInput& in) {
    p.name = in.name;
    p.kind = in.kind;
    p.coveragePercent = in.coveragePercent;
    p.defaultReason = in.defaultReason;
    p.billableIfCancelled = in.billableIfCancelled;
    p.paidIfCancelled = in.paidIfCancelled;
    p.notes = in.notes;
}

// Collects the due dates of vehicles, active drivers and subcontractors that fall within the given
// number of days, the most urgent first.
std::vector<AlertDto> alerts(World& w, std::int32_t days) {
    std::vector<AlertDto> out;
    auto add = [&](const char* category, const Uuid& id, const std::string& subject, const char* item, const std::optional<Date>& due) {
        // A record without a date for this item raises no alert.
        if (!due) return;
        // The count is negative once the date has passed, so overdue items pass the test below
        // whenever days is zero or more. With days at 60, an item due in 60 days is kept, one due
        // in 61 is dropped, and one that expired 3 days ago is kept with -3.
        const auto left = static_cast<std::int32_t>(due->days_since_epoch() - w.today.days_since_epoch());
        if (left <= days) out.push_back({category, id, subject, item, *due, left});
    };
    for (const auto& v : w.records<Vehicle>("vehicles")) {
        const std::string name = v.fleetNumber + " · " + v.registration.value_or("");
        add("Véhicule", v.id, name, "Contrôle technique", v.technicalInspectionDue);
        add("Véhicule", v.id, name, "Chronotachygraphe", v.tachographDue);
        add("Véhicule", v.id, name, "Assurance", v.insuranceDue);
    }
    for (const auto& d : w.records<Driver>("drivers")) {
        // Drivers who are no longer active are skipped with all their documents.
        if (!d.active) continue;
        const std::string name = d.lastName + " " + d.firstName;
        add("Conducteur", d.id, name, "Permis de conduire", d.licenceExpiry);
        add("Conducteur", d.id, name, "FCO", d.fcoExpiry);
        add("Conducteur", d.id, name, "Carte conducteur", d.driverCardExpiry);
    }
    for (const auto& s : w.records<Subcontractor>("subcontractors")) {
        add("Sous-traitant", s.id, s.name, "Licence de transport", s.licenceExpiry);
        add("Sous-traitant", s.id, s.name, "Attestation d'assurance", s.insuranceExpiry);
    }
    // Overdue items come first because their count is negative. The sort is not stable, so the
    // order among items with the same count is not fixed.
    std::sort(out.begin(), out.end(), [](const AlertDto& a, const AlertDto& b) { return a.daysLeft < b.daysLeft; });
    return out;
}

// Rebuilds the plan of each day in the range and keeps the services that did not run, either
// cancelled on record or picked by the breakdown rule below. The result follows the order of days,
// then the order of items in each plan.
std::vector<UnproducedItemDto> unproduced(World& w, const Date& from, const Date& to) {
    std::vector<UnproducedItemDto> items;
    const auto drivers = w.records<Driver>("drivers");
    // Bounds the work, as a full plan is built for each day: at most 63 days are covered, the
    // first one included. If to is before from, the loop does not run and the list is empty.
    const auto last = std::min(to.days_since_epoch(), from.days_since_epoch() + 62);
    for (auto d = from.days_since_epoch(); d <= last; ++d) {
        const Date day = Date::from_days_since_epoch(d);
        const bool past = d < w.today.days_since_epoch();
        const DayPlan plan = plan_of(w, day);
        std::size_t n = 0;
        for (const auto& item : plan.items) {
            const auto& c = item.circulation;
            // Counts each item of the day, cancelled or not, before any is skipped. The breakdown
            // rule depends on this position, so moving the increment would change which services
            // are lost.
            ++n;
            // Besides the cancellations on record, a past day lost the odd service to a breakdown.
            const bool lost = past && !c.isOverride && (d * 31 + static_cast<std::int64_t>(n) * 17) % 97 == 0;
            // The rule uses no random source, so the same day and plan give the same losses at
            // each request. On day 20019 since the epoch the first item gives 20019 * 31 + 17 =
            // 620606, which is 97 * 6398, so it is lost; the next position to match that day would
            // be 98. Services with an override are exempt.
            if (!c.cancelled && !lost) continue;
            UnproducedItemDto u;
            u.date = day;
            u.kind = item.duty ? "Duty" : "Segment";
            u.itemId = c.segmentId;
            u.code = c.code;
            u.label = c.label;
            u.reason = c.cancelled ? c.cancellationReason : "TechnicalIncident";
            // Any reason other than the three named here gets the technical label, including one
            // that is absent.
            u.reasonLabel = u.reason == "Strike" ? "Grève (PTA)" : u.reason == "ForceMajeureWeather" ? "Force majeure / Intempéries"
                          : u.reason == "CustomerCancellation" ? "Annulation client" : "Aléa technique / Panne";
            // A cancelled service keeps the billing and pay choices recorded with its
            // cancellation. A breakdown has no such record, so it is not billed to the customer
            // but the driver is still paid.
            u.billable = c.cancelled ? c.billableIfCancelled : false;
            u.paid = c.cancelled ? c.paidIfCancelled : true;
            for (const auto& dr : drivers)
                if (c.driverId && dr.id == *c.driverId) u.driver = dr.lastName + " " + dr.firstName;
            u.notes = c.notes;
            items.push_back(std::move(u));
        }
    }
    return items;
}

// Totals the month for each subcontractor: services run, those without a price, the amount and the
// margin. Subcontractors with no service that month still get a row.
std::vector<SubcontractTotalDto> subcontracting(World& w, std::int32_t year, std::int32_t month) {
    std::vector<SubcontractTotalDto> totals;
    auto first = Date::from_ymd(year, month, 1);
    // A year and month that form no valid date give an empty list, not a refusal.
    if (!first) return totals;
    // Each day's plan once, whatever the number of subcontractors, from the records read once.
    const PlanRecords records = PlanRecords::of(w);
    std::vector<DayPlan> plans;
    // Stops at the first day whose month differs, which handles months of 28 to 31 days without a
    // table of lengths.
    for (auto d = first->days_since_epoch(); Date::from_days_since_epoch(d).month == month; ++d)
        plans.push_back(plan_of(w, Date::from_days_since_epoch(d), records));
    for (const auto& s : records.subcontractors) {
        SubcontractTotalDto t;
        t.subcontractorId = s.id;
        t.subcontractor = s.name;
        for (const auto& plan : plans)
            for (const auto& item : plan.items) {
                const auto& c = item.circulation;
                // Services without a subcontractor fail this comparison too, because an empty
                // optional differs from any id. Cancelled services count neither in the number nor
                // in the amount.
                if (c.subcontractorId != s.id || c.cancelled) continue;
                ++t.services;
                // A service without a price stays in the services count and is also counted apart,
                // so a reader can tell that the amount does not cover it.
                if (!c.subcontractPrice) {
                    ++t.unpriced;
                    continue;
                }
                t.amount += *c.subcontractPrice;
                // The margin is a flat 22 % of the price: a service at 450 adds 99.
                t.margin += *c.subcontractPrice * 0.22;
            }
        // Rounded to two decimals once, after the sum, so that rounding differences do not pile up
        // from one service to the next.
        t.amount = std::round(t.amount * 100) / 100;
        t.margin = std::round(t.margin * 100) / 100;
        totals.push_back(std::move(t));
    }
    return totals;
}

}  // namespace

// Registers the handlers for day operations. Plans are not stored: each handler that needs one
// calls plan_of again, and changes for a day are kept as separate entries in the singletons, keyed
// by day and service. Writing a change therefore means writing an entry, never editing a DayPlan.
// Refusals thrown by the helpers above carry the status and message for the client.
void add_operations_routes(Router& r) {
    r.get("api/planning/{}", [](World& w, const Call& call) { return reply(plan_reply(w, plan_of(w, day_at(call)))); });
    r.put("api/planning/{}/segments/{}", [](World& w, const Call& call) {
        const Date day = day_at(call);
        // The new override replaces the whole entry for that day and service. Fields the client
        // leaves out are not carried over from an earlier override.
        w.singletons[override_key(day, call.id(1))] = World::to_value(body_as<SegmentOverrideInput>(call));
        return Answer::none();
    });
    r.del("api/planning/{}/segments/{}", [](World& w, const Call& call) {
        // Erasing a key that does not exist does nothing, so repeating the request gives the same
        // answer.
        w.singletons.erase(override_key(day_at(call), call.id(1)));
        return Answer::none();
    });
    r.get("api/planning/{}/replacements/{}", [](World& w, const Call& call) {
        const Date day = day_at(call);
        const Uuid item = call.id(1);
        const DayPlan plan = plan_of(w, day);
        // Points into plan.items, so the plan must stay alive and unchanged until the last use of
        // target.
        const CirculationDto* target = nullptr;
        for (const auto& i : plan.items)
            if (i.circulation.segmentId == item) target = &i.circulation;
        if (!target) throw Refusal{404, "Prestation absente de la journée"};
        std::vector<ReplacementDto> out;
        for (const auto& d : w.records<Driver>("drivers")) {
            // The list stops growing at eight proposals, taken in the stored order of the drivers.
            // Inactive drivers and those marked unavailable that day are passed over.
            if (!d.active || plan.unavailable_drivers.count(d.id) || out.size() >= 8) continue;
            // Two services clash when each starts before the other ends. One from 8:00 to 10:00
            // does not clash with one from 10:00 to 12:00, as the bounds may touch. The target
            // overlaps itself, so its current driver is not offered as a replacement.
            bool busy = false;
            for (const auto& i : plan.items)
                busy = busy || (i.circulation.driverId == d.id && i.circulation.start < target->end && target->start < i.circulation.end);
            if (busy) continue;
            ReplacementDto rep;
            rep.driverId = d.id;
            rep.driver = d.lastName + " " + d.firstName;
            // The details are sample data drawn from the position in the list: proposals 1, 4 and
            // 7 are volunteers, and the third one carries a rest warning.
            rep.volunteer = out.size() % 3 == 0;
            rep.detail = rep.volunteer ? "Volontaire pour des heures supplémentaires" : "Libre sur ce créneau";
            if (out.size() == 2) rep.problems.push_back("Repos quotidien réduit à 10 h");
            out.push_back(std::move(rep));
        }
        return reply(out);
    });
    r.get("api/planning/{}/actuals", [](World& w, const Call& call) {
        const Date day = day_at(call);
        const DayPlan plan = plan_of(w, day);
        const auto drivers = w.records<Driver>("drivers");
        const bool past = day < w.today;
        std::vector<ActualRowDto> rows;
        std::size_t n = 0;
        for (const auto& i : plan.items) {
            const auto& c = i.circulation;
            // Only services that have a driver and were not cancelled can have realised hours.
            if (!c.driverId || c.cancelled) continue;
            ActualRowDto a;
            a.itemId = c.segmentId;
            a.driverId = *c.driverId;
            for (const auto& d : drivers)
                if (d.id == a.driverId) a.driver = d.lastName + " " + d.firstName;
            a.code = c.code;
            a.label = c.label;
            a.plannedStart = c.start;
            a.plannedEnd = c.end;
            a.plannedWork = i.work;
            // Times are in seconds from the start of the day. Realised times are made up for past
            // days and, today, for services ending before 9:00 (32400); other rows stay empty
            // until someone saves them.
            if (past || (day == w.today && c.end < 9 * 3600)) {
                a.actualStart = c.start;
                // The counter moves only for rows that get made-up times, and must be advanced
                // here before the test below reads it. Each fifth such row ends 900 seconds late,
                // so a planned end of 36000 becomes 36900, with a reason to match.
                a.actualEnd = c.end + (++n % 5 == 0 ? 900 : 0);
                if (n % 5 == 0) {
                    a.reason = "Retard dû à la circulation";
                    a.signaled = "Régulation";
                }
            }
            // Comes after the made-up times so that what a user saved takes precedence over them.
            apply_saved_actuals(w, day, a);
            rows.push_back(std::move(a));
        }
        return reply(rows);
    });
    r.put("api/planning/{}/actuals", [](World& w, const Call& call) {
        const Date day = day_at(call);
        auto body = body_as<json::Value>(call);
        const auto* rows = body.get_if<json::Value::Array>();
        if (!rows) throw Refusal{400, "Liste du réalisé attendue"};
        // The subscript creates the entry when the day has none yet. It then holds no object, so
        // the next line puts an empty one in place; without that, the pointer dereferenced below
        // would be null.
        json::Value& saved = w.singletons["actuals/" + day.to_string()];
        if (!saved.get_if<json::Value::Object>()) saved = json::Value(json::Value::Object{});
        auto& by_item = *saved.get_if<json::Value::Object>();
        for (const auto& row : *rows) {
            const auto* o = row.get_if<json::Value::Object>();
            if (!o) throw Refusal{400, "Ligne du réalisé illisible"};
            auto it = o->find("itemId");
            const auto* item = it == o->end() ? nullptr : it->second.get_if<std::string>();
            if (!item) throw Refusal{400, "Ligne du réalisé sans service"};
            // Rows are merged into the day: items not sent keep what was saved before, and if an
            // item comes twice the last row wins. The whole row is stored, and apply_saved_actuals
            // later reads only the keys it knows. The id is kept as sent, so it must be spelled as
            // Uuid::to_string writes it to be found again.
            by_item[*item] = row;
        }
        return Answer::json("[]");
    });
    r.get("api/planning/{}/day-note", [](World& w, const Call& call) {
        const Date day = day_at(call);
        auto it = w.singletons.find("day-note/" + day.to_string());
        // A saved note is returned as stored. Otherwise a blank note for the day is built for the
        // reply and is not saved, so reading creates no entry.
        if (it != w.singletons.end()) return Answer::json(json::encode(it->second));
        OperationalDayNoteDto note;
        note.date = day;
        return reply(note);
    });
    r.put("api/planning/{}/day-note", [](World& w, const Call& call) {
        const Date day = day_at(call);
        auto note = body_as<OperationalDayNoteDto>(call);
        // The date comes from the path, and the time and author from the server, whatever the body
        // says. The stored note is sent back so that the client sees these values.
        note.date = day;
        note.updatedAt = DateTime{static_cast<std::int64_t>(std::time(nullptr)), 0};
        note.updatedBy = call.user;
        w.singletons["day-note/" + day.to_string()] = World::to_value(note);
        return reply(note);
    });
    // Gives each uncovered service a driver who has nothing else that day. It works from one
    // snapshot of the plan and writes overrides, which do not alter that snapshot while the loop
    // runs.
    r.post("api/planning/{}/drivers/auto", [](World& w, const Call& call) {
        const Date day = day_at(call);
        const DayPlan plan = plan_of(w, day);
        std::vector<Uuid> busy;
        for (const auto& i : plan.items)
            if (i.circulation.driverId) busy.push_back(*i.circulation.driverId);
        std::vector<Uuid> free;
        for (const auto& d : w.records<Driver>("drivers"))
            if (d.active && !plan.unavailable_drivers.count(d.id) && std::find(busy.begin(), busy.end(), d.id) == busy.end())
                free.push_back(d.id);
        std::int32_t assigned = 0;
        for (const auto& i : plan.items) {
            const auto& c = i.circulation;
            // Subcontracted services need no driver of ours. Once the free list is empty the
            // remaining services are passed over, and the recount below picks them up.
            if (c.driverId || c.cancelled || c.subcontractorId || free.empty()) continue;
            SegmentOverrideInput o;
            // Drivers are taken from the end of the list and removed, so none is given two
            // services by the same request.
            o.driverId = free.back();
            free.pop_back();
            // An override replaces the entry as a whole, so the vehicle and notes already in the
            // plan are copied into it; otherwise assigning a driver would drop them.
            o.vehicleId = c.vehicleId;
            o.notes = c.notes;
            w.singletons[override_key(day, c.segmentId)] = World::to_value(o);
            ++assigned;
        }
        std::int32_t remaining = 0;
        // The plan is built again because the first one predates the overrides just written. With
        // three uncovered services and two free drivers, the reply says 2 assigned and 1
        // remaining.
        for (const auto& i : plan_of(w, day).items)
            remaining += !i.circulation.driverId && !i.circulation.cancelled && !i.circulation.subcontractorId ? 1 : 0;
        return reply(DriverAutoAssignDto{std::to_string(assigned) + " conducteur(s) affecté(s)", assigned, remaining});
    });
    // Mirrors the driver assignment for vehicles: only those neither unavailable nor used that day
    // are handed out, one service each, and the driver already in the plan is copied into the
    // override.
    r.post("api/planning/{}/vehicles/auto", [](World& w, const Call& call) {
        const Date day = day_at(call);
        const DayPlan plan = plan_of(w, day);
        std::vector<Uuid> free;
        for (const auto& v : w.records<Vehicle>("vehicles")) {
            if (plan.unavailable_vehicles.count(v.id)) continue;
            bool used = false;
            for (const auto& i : plan.items) used = used || i.circulation.vehicleId == v.id;
            if (!used) free.push_back(v.id);
        }
        // Vehicles are taken from the back, so by default the last one stored goes out first.
        // Reversing the list makes them go out in stored order.
        if (call.arg("strategy") == "ElectricFirst") std::reverse(free.begin(), free.end());
        std::int32_t assigned = 0;
        for (const auto& i : plan.items) {
            const auto& c = i.circulation;
            if (c.vehicleId || c.cancelled || c.subcontractorId || free.empty()) continue;
            SegmentOverrideInput o;
            o.driverId = c.driverId;
            o.vehicleId = free.back();
            free.pop_back();
            o.notes = c.notes;
            w.singletons[override_key(day, c.segmentId)] = World::to_value(o);
            ++assigned;
        }
        std::int32_t remaining = 0;
        for (const auto& i : plan_of(w, day).items)
            remaining += !i.circulation.vehicleId && !i.circulation.cancelled && !i.circulation.subcontractorId ? 1 : 0;
        return reply(VehicleAutoAssignDto{std::to_string(assigned) + " véhicule(s) affecté(s)", assigned, remaining});
    });
    r.post("api/segment-chains/{}/assign", [](World& w, const Call& call) {
        const Uuid id = call.id();
        auto body = body_as<json::Value>(call);
        const auto* o = body.get_if<json::Value::Object>();
        // This changes the default driver and vehicle of the segments themselves, not an override
        // for one day, so it is not tied to a date.
        auto& segments = w.collections.at("segments").items;
        for (const auto& chain : w.records<SegmentChain>("segment-chains")) {
            if (chain.id != id) continue;
            // Only the keys present in the body are copied, so sending just "driverId" leaves the
            // default vehicle as it was, and a null is stored as a null. The first letter of the
            // key selects between defaultDriverId and defaultVehicleId.
            for (const auto& step : chain.steps)
                for (auto& s : segments)
                    if (id_of(s) == step.segmentId && o)
                        for (const char* key : {"driverId", "vehicleId"})
                            if (auto it = o->find(key); it != o->end())
                                (*s.get_if<json::Value::Object>())[std::string("default") + (key[0] == 'd' ? "DriverId" : "VehicleId")] = it->second;
            return Answer::none();
        }
        throw Refusal{404, "Enchaînement introuvable"};
    });

    r.get("api/networks/{}/pta", [](World& w, const Call& call) { return reply(network_at(w, call).ptas); });
    r.post("api/networks/{}/pta", [](World& w, const Call& call) {
        Network& net = network_at(w, call);
        AdaptedTransportPlanDto p;
        p.id = w.new_id();
        p.networkId = net.summary.id;
        // The body is read before the plan joins the network, so an unreadable one leaves the list
        // unchanged.
        operations_apply(p, body_as<AdaptedTransportPlanInput>(call));
        net.ptas.push_back(p);
        return reply(p);
    });
    r.put("api/pta/{}", [](World& w, const Call& call) {
        AdaptedTransportPlanDto& p = pta_in(w, call.id());
        operations_apply(p, body_as<AdaptedTransportPlanInput>(call));
        return reply(p);
    });
    r.del("api/pta/{}", [](World& w, const Call& call) {
        const Uuid id = call.id();
        // Called only for its 404 when the plan is unknown; the erase below would otherwise
        // succeed silently without removing anything.
        pta_in(w, id);
        for (auto& n : w.networks) std::erase_if(n.ptas, [&](const auto& p) { return p.id == id; });
        return Answer::none();
    });
    r.post("api/pta/{}/apply", [](World& w, const Call& call) {
        // Takes a copy, not a reference, so the plan passed on does not depend on the stored list
        // while apply_pta works on the world. Without a date in the request, it applies to today.
        const AdaptedTransportPlanDto plan = pta_in(w, call.id());
        return reply(apply_pta(w, plan, call.arg("date") ? call.date_arg("date") : w.today));
    });
    r.post("api/planning/{}/pta/revert", [](World& w, const Call& call) { return reply(revert_pta(w, day_at(call))); });

    r.get("api/planning/unproduced", [](World& w, const Call& call) {
        const Date from = call.date_arg("from"), to = call.date_arg("to");
        return reply(unproduced_report(from, to, unproduced(w, from, to)));
    });
    r.get("api/alerts", [](World& w, const Call& call) { return reply(alerts(w, call.int_arg("days", 60))); });
    r.get("api/subcontracting", [](World& w, const Call& call) {
        // Year and month default separately, so a request giving only the year gets the current
        // month of that year.
        const auto year = call.int_arg("year", w.today.year), month = call.int_arg("month", w.today.month);
        return reply(SubcontractingDto{year, month, subcontracting(w, year, month)});
    });
}

}  // namespace melvora::demo
