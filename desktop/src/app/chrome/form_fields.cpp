/*
 * Turns form state and picked labels into what the screens show and send. The shown_ functions lay
 * the user's pending edits over loaded data without changing that data. The resolve_ functions
 * rebuild record labels, compare them with the chosen text and wrap the first match's id or
 * position in a Message, so the label function and the list used here must agree with those of the
 * view. The style functions return closures that own what they draw with.
 */
#include "app/chrome/form_fields.hpp"
#include "app/message/blocks.hpp"
#include "app/message/day_planning.hpp"
#include "app/message/records.hpp"
#include "app/message/rosters.hpp"
#include "app/message/workshop.hpp"

#include "api/endpoints/labels.hpp"
#include "text/format.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <iterator>
#include <map>

namespace melvora::app {

// Loaded points come first, minus those whose edit is false; a point without an edit stays. Points
// whose edit is true and whose text is not shown yet follow.
std::vector<CheckPoint> shown_check_point_ids(const App& app) {
    std::vector<CheckPoint> points;
    if (!app.check_list) return points;
    std::map<std::string_view, std::size_t> seen;
    for (const std::string& p : app.check_list->items) {
        // The number tells equal texts apart: items A, B, A become (A, 0), (B, 0), (A, 1), so
        // taking off one A leaves the other. It counts removed points too, which keeps the
        // identities stable.
        CheckPoint id{p, seen[p]++};
        if (const bool* kept = app.check_list_edits.get(id); !kept || *kept) points.push_back(std::move(id));
    }
    app.check_list_edits.each_in_order([&](const CheckPoint& p, bool added) {
        // Compared by text alone and against the growing list, so an added text already shown,
        // loaded or added, does not appear twice.
        if (added && std::none_of(points.begin(), points.end(), [&](const CheckPoint& q) { return q.text == p.text; }))
            points.push_back(p);
    });
    return points;
}

std::vector<std::string> shown_check_points(const App& app) {
    std::vector<std::string> points;
    // The list is a temporary made for this call, so its texts can be moved out.
    for (CheckPoint& p : shown_check_point_ids(app)) points.push_back(std::move(p.text));
    return points;
}

// Returns a pointer to member, to be applied to whichever settings object the caller holds. The
// keys are the ten of FieldKeys<ToggleDriverAppFeature>; a new switch needs an entry in both
// places.
bool DriverAppSettings::* driver_app_switch(std::string_view key) {
    static constexpr std::pair<std::string_view, bool DriverAppSettings::*> kSwitches[] = {
        {"counters", &DriverAppSettings::counters},
        {"leave_requests", &DriverAppSettings::leaveRequests},
        {"leave_balance", &DriverAppSettings::leaveBalance},
        {"exchanges", &DriverAppSettings::exchanges},
        {"availabilities", &DriverAppSettings::availabilities},
        {"incidents", &DriverAppSettings::incidents},
        {"vehicle_reports", &DriverAppSettings::vehicleReports},
        {"vehicle_checks", &DriverAppSettings::vehicleChecks},
        {"road_sheet", &DriverAppSettings::roadSheet},
        {"payroll", &DriverAppSettings::payroll},
    };
    for (const auto& [k, member] : kSwitches)
        if (k == key) return member;
    return nullptr;
}

std::optional<DriverAppSettings> shown_driver_app_settings(const App& app) {
    if (!app.driver_app_settings) return std::nullopt;
    // Works on a copy, so the loaded settings stay as they were received.
    DriverAppSettings s = *app.driver_app_settings;
    app.driver_app_switches.each([&](const std::string& key, bool on) {
        // A key without a member is skipped rather than applied.
        if (auto member = driver_app_switch(key)) s.*member = on;
    });
    return s;
}

namespace {

// Folds only A to Z; other bytes must match exactly. "#FFaa00" equals "#ffAA00", while texts of
// different lengths never match.
bool equals_ascii_folded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The shortest decimal text that reads back as `v`, never in exponent form (3, 2.5, 0.0001).
std::string shortest(double v) {
    // Fixed notation can be long: the largest double takes 309 digits, and tiny ones need over 300
    // zeros after the point. 400 characters hold either; a failed conversion would give an empty
    // text.
    std::array<char, 400> buf{};
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed);
    return r.ec == std::errc{} ? std::string(buf.data(), r.ptr) : std::string();
}

const auto kName = [](const auto& r) { return r.name; };
const auto kDriverLabel = [](const Driver& d) { return full_name(d); };
const auto kVehicleLabel = [](const Vehicle& v) { return label_with_detail(v); };
// line_label is overloaded, so its bare name cannot be passed to a template; the lambda picks the
// LineDto version.
const auto kLineLabel = [](const LineDto& l) { return line_label(l); };

// The resolvers deduce T from a span, and deduction does not look through a conversion from a
// container, hence these explicit views. They own nothing and must not outlive the container.
template <class T>
std::span<const T> all(const std::vector<T>& v) {
    return {v.data(), v.size()};
}
template <class T>
std::span<const T> all(const RecordList<T>& v) {
    return v.items();
}

}  // namespace

std::string contract_label(const ServiceContract& c) { return c.number + " — " + c.title; }

// A category without a seat count reads as 0, for example "Minibus (0 pl.)".
std::string category_seats_label(const VehicleCategory& c) {
    return c.name + " (" + std::to_string(c.seats.value_or(0)) + " pl.)";
}

std::string segment_label(const Segment& s) {
    return s.code + " — " + s.label + " (" + text::format_hhmm(s.departureTime) + "–" +
           text::format_hhmm(s.arrivalTime) + ")";
}

std::string part_label(const Part& p) { return p.reference + " — " + p.name + " (stock " + shortest(p.stock) + ")"; }

std::string shortest_decimal(double v) { return shortest(v); }

namespace {
// Works for either line type; the long name is tested for presence before it is read.
template <class L>
std::string short_and_long(const L& l) {
    if (l.longName && !l.longName->empty()) return l.shortName + " — " + *l.longName;
    return l.shortName;
}
}  // namespace

std::string line_label(const MapLineDto& l) { return short_and_long(l); }
std::string line_label(const LineDto& l) { return short_and_long(l); }

// The message carries a position in app.customers, not an id; 0 stands for the first customer as
// well as for no match.
Message resolve_quote_customer(const App& app, std::string_view chosen) {
    return SelectQuoteCustomer{resolve_index(all(app.customers), chosen, kName)};
}

Message resolve_contract_customer(const App& app, std::string_view chosen) {
    return SelectContractCustomer{resolve_index(all(app.customers), chosen, kName)};
}

Message resolve_quote_category(const App& app, std::string_view chosen) {
    return SelectQuoteCategory{resolve_id(all(app.vehicle_categories), chosen, kName)};
}

// The key selects both the list to search and its label rule. An unknown key or an unmatched label
// still yields a message, with no id.
Message resolve_segment_pick(const App& app, std::string key, std::string_view chosen) {
    std::optional<Uuid> id;
    if (key == "customer") id = resolve_id(all(app.customers), chosen, kName);
    else if (key == "contract") id = resolve_id(all(app.contracts), chosen, contract_label);
    else if (key == "subcontractor") id = resolve_id(all(app.subcontractors), chosen, kName);
    else if (key == "category") id = resolve_id(all(app.vehicle_categories), chosen, kName);
    else if (key == "driver") {
        // Only active drivers are offered: an inactive namesake is never the one picked.
        std::vector<Driver> active;
        std::copy_if(app.drivers.begin(), app.drivers.end(), std::back_inserter(active), [](const Driver& d) { return d.active; });
        // The span views the local vector, but resolve_id returns the id by value, so nothing
        // refers to that vector after this block.
        id = resolve_id(all(active), chosen, kDriverLabel);
    } else if (key == "vehicle") id = resolve_id(all(app.vehicles), chosen, kVehicleLabel);
    // The key is moved only here, after the last comparison that reads it.
    return SegmentPickChanged{std::move(key), id};
}

Message resolve_driver_establishment(const App& app, std::string_view chosen) {
    return SelectDriverEstablishment{resolve_id(all(app.establishments), chosen, kName)};
}

Message resolve_driver_default_vehicle(const App& app, std::string_view chosen) {
    return SelectDriverDefaultVehicle{resolve_id(all(app.vehicles), chosen, kVehicleLabel)};
}

Message resolve_vehicle_form_category(const App& app, std::string_view chosen) {
    return SelectVehicleFormCategory{resolve_id(all(app.vehicle_categories), chosen, kName)};
}

Message resolve_block_line_filter(const App& app, std::string_view chosen) {
    // Tested before the lines, so this label takes precedence over a line that bears the same
    // text. An unmatched label also ends up as no id.
    if (chosen == kAllLines) return SelectBlockLineFilter{std::nullopt};
    return SelectBlockLineFilter{resolve_id(all(app.lines), chosen, kLineLabel)};
}

Message resolve_block_depot(std::span<const DepotDto> depots, std::string_view chosen) {
    return SelectBlockDepot{resolve_id(depots, chosen, kName)};
}

// Matches on name and seats together, unlike the quote's category pick; a bare name finds nothing
// here.
Message resolve_block_category(const App& app, std::string_view chosen) {
    return SelectBlockCategory{resolve_id(all(app.vehicle_categories), chosen, category_seats_label)};
}

// This message is given a plain id, so no match becomes a default-constructed Uuid instead of an
// empty optional.
Message resolve_roster_member(const App& app, std::string_view chosen) {
    return AddRosterMember{resolve_id(all(app.drivers), chosen, kDriverLabel).value_or(Uuid{})};
}

// Matches the full label, times included, so a segment whose times changed no longer answers to
// its former label. No match gives a default-constructed Uuid.
Message resolve_chain_segment(const App& app, std::string_view chosen) {
    return AddChainSegment{resolve_id(all(app.segments), chosen, segment_label).value_or(Uuid{})};
}

Message resolve_chain_driver(const App& app, std::string_view chosen) {
    return SelectChainDriver{resolve_id(all(app.drivers), chosen, kDriverLabel)};
}

Message resolve_chain_vehicle(const App& app, std::string_view chosen) {
    return SelectChainVehicle{resolve_id(all(app.vehicles), chosen, kVehicleLabel)};
}

Message resolve_message_recipient(const App& app, std::string_view chosen) {
    // The all-drivers label is taken before any name is compared and gives no id, as an unmatched
    // name does.
    if (chosen == kAllDrivers) return SelectMessageRecipient{std::nullopt};
    return SelectMessageRecipient{resolve_id(all(app.drivers), chosen, kDriverLabel)};
}

Message resolve_incident_driver(const App& app, std::string_view chosen) {
    return SelectIncidentDriver{resolve_id(all(app.drivers), chosen, kDriverLabel)};
}

Message resolve_incident_vehicle(const App& app, std::string_view chosen) {
    return SelectIncidentVehicle{resolve_id(all(app.vehicles), chosen, kVehicleLabel)};
}

// The position counts through the whole of app.drivers, inactive ones included, unlike the
// segment's driver pick.
Message resolve_unavailability_driver(const App& app, std::string_view chosen) {
    return SelectUnavailabilityDriver{resolve_index(all(app.drivers), chosen, kDriverLabel)};
}

Message resolve_plan_vehicle(const App& app, std::string_view chosen) {
    return SelectPlanVehicle{resolve_id(all(app.vehicles), chosen, kVehicleLabel)};
}

Message resolve_plan_category(const App& app, std::string_view chosen) {
    return SelectPlanCategory{resolve_id(all(app.vehicle_categories), chosen, kName)};
}

// Sends a position in app.vehicles, where the plan form's vehicle pick sends an id.
Message resolve_work_order_vehicle(const App& app, std::string_view chosen) {
    return SelectWorkOrderVehicle{resolve_index(all(app.vehicles), chosen, kVehicleLabel)};
}

std::optional<Uuid> work_order_vehicle(const App& app) { return work_order_vehicle(app, app.work_order_form); }

std::optional<Uuid> work_order_vehicle(const App& app, const Form& form) {
    // The field holds the id as text. One that parses wins without a lookup in the fleet; one that
    // does not parse is treated as no choice.
    if (const auto chosen = Uuid::parse(form.get("vehicle"))) return *chosen;
    // An opened order without a vehicle has none; a new one takes the fleet's first.
    if (!form.editing_id && !app.vehicles.empty()) return app.vehicles.front().id;
    return std::nullopt;
}

// The label contains the stock, so it matches only while `parts` has the stock figures that were
// displayed.
Message resolve_issue_part(std::span<const Part> parts, std::string_view chosen) {
    return SelectIssuePart{resolve_id(parts, chosen, part_label)};
}

ui::Button::StyleFn swatch_style(std::string swatch_hex, ui::Color swatch, std::string_view current_hex) {
    // Compared now rather than in the closure: current_hex is only a view and may be gone when the
    // button is drawn. The closure keeps just the colour and the width, by value.
    const float width = equals_ascii_folded(swatch_hex, current_hex) ? 2.0f : 0.0f;
    return [swatch, width](const ui::Theme&, ui::Button::Status) {
        ui::Button::Style s;
        s.background = swatch;
        s.text_color = ui::Color::black();
        s.border = {ui::Color::white(), width, 99};
        return s;
    };
}

ui::Button::StyleFn day_cell_style(ui::Color fill, ui::Color second, bool marked) {
    return [fill, second, marked](const ui::Theme&, ui::Button::Status st) {
        ui::Button::Style s;
        s.background = fill;
        s.text_color = second;
        // A marked day keeps its border whatever the status; an unmarked one has it only while
        // hovered and otherwise gets width 0.
        if (marked || st == ui::Button::Status::Hovered) s.border = {second, 1.2f, 4};
        else s.border = {ui::Color::none(), 0, 4};
        return s;
    };
}

}  // namespace melvora::app
