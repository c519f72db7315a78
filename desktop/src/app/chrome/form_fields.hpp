#pragma once
/// The callbacks that form views attach to their widgets: keyed text and flag fields, row
/// fields, pick-list labels and the resolvers that turn a chosen label back into its record,
/// and the two button looks computed from a widget's state.

#include "app/state/app.hpp"
#include "app/message/appearance.hpp"
#include "app/message/blocks.hpp"
#include "app/message/day_planning.hpp"
#include "app/message/duties.hpp"
#include "app/message/graph.hpp"
#include "app/message/map.hpp"
#include "app/message/payroll.hpp"
#include "app/message/records.hpp"
#include "app/message/rosters.hpp"
#include "app/message/settings.hpp"
#include "app/message/workshop.hpp"
#include "records/commerce.hpp"
#include "records/fleet.hpp"
#include "records/network.hpp"
#include "records/scheduling.hpp"
#include "records/regular_services.hpp"
#include "records/timetable.hpp"
#include "records/workshop.hpp"
#include "ui/widgets/button.hpp"

#include <array>
#include <cassert>
#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace melvora::app {

/// The points of the loaded check list as the user left them: taken-off points gone, added ones
/// after the others in the order they were added. Empty while the list did not load.
[[nodiscard]] std::vector<std::string> shown_check_points(const App& app);
/// The same points by identity, in the same order.
[[nodiscard]] std::vector<CheckPoint> shown_check_point_ids(const App& app);
/// The loaded drivers'-app settings with the switches the user turned; null while not loaded.
[[nodiscard]] std::optional<DriverAppSettings> shown_driver_app_settings(const App& app);
/// The member of the drivers'-app switch `key`, or null.
[[nodiscard]] bool DriverAppSettings::* driver_app_switch(std::string_view key);

/// The field keys of the form whose keyed text or flag message is `M`: the views and the
/// update arm of `M` use exactly these.
template <class M>
struct FieldKeys;

// Keyed text fields.
template <>
struct FieldKeys<QuoteFieldChanged> {
    static constexpr std::array<std::string_view, 15> keys{
        "title", "notes", "trip_date", "dep_time", "arr_time", "return_date", "return_dep", "return_arr",
        "from", "to", "km", "vat", "passengers", "vehicles", "price_ht"};
};
template <>
struct FieldKeys<SegmentFieldChanged> {
    static constexpr std::array<std::string_view, 13> keys{
        "notes", "code", "label", "dep_time", "arr_time", "dep_loc", "arr_loc", "passengers", "price",
        "min_before", "excluded_dates", "min_after", "added_dates"};
};
template <>
struct FieldKeys<ContractFieldChanged> {
    static constexpr std::array<std::string_view, 10> keys{
        "notes", "number", "title", "commitment_number", "starts_on", "ends_on", "monthly_amount",
        "revision_percent", "vat_rate", "payment_days"};
};
template <>
struct FieldKeys<LineFieldChanged> {
    static constexpr std::array<std::string_view, 6> keys{
        "long_name", "color", "short_name", "code", "external_code", "sector"};
};
template <>
struct FieldKeys<TravelTimeRuleFieldChanged> {
    static constexpr std::array<std::string_view, 3> keys{
        "percent", "avg_speed", "max_speed"};
};
template <>
struct FieldKeys<LinkTrackFieldChanged> {
    static constexpr std::array<std::string_view, 2> keys{
        "tracks", "headway"};
};
template <>
struct FieldKeys<StopFieldChanged> {
    static constexpr std::array<std::string_view, 8> keys{
        "name", "code", "reference_name", "charger_kw", "dwell_seconds", "max_layover_minutes", "platforms",
        "platform_length"};
};
template <>
struct FieldKeys<DriverFieldChanged> {
    static constexpr std::array<std::string_view, 12> keys{
        "notes", "employee_number", "last_name", "first_name", "phone", "email", "hire_date", "licence_number",
        "driver_card_number", "licence_expiry", "fco_expiry", "card_expiry"};
};
template <>
struct FieldKeys<VehicleFieldChanged> {
    static constexpr std::array<std::string_view, 15> keys{
        "fleet_number", "registration", "make", "model", "seats", "standing", "notes", "wheelchair",
        "first_reg", "battery_kwh", "conso_kwh", "odometer", "ct_due", "tacho_due", "insurance_due"};
};
template <>
struct FieldKeys<CustomerFieldChanged> {
    static constexpr std::array<std::string_view, 8> keys{
        "notes", "name", "contact_name", "phone", "email", "city", "siret", "code"};
};
template <>
struct FieldKeys<SubcontractorFieldChanged> {
    static constexpr std::array<std::string_view, 7> keys{
        "name", "contact_name", "phone", "email", "licence", "licence_expiry", "insurance_expiry"};
};
template <>
struct FieldKeys<CostingFieldChanged> {
    static constexpr std::array<std::string_view, 5> keys{
        "comm_km", "driver_h", "veh_year", "tolls_day", "hlp_km"};
};
template <>
struct FieldKeys<RenumberFieldChanged> {
    static constexpr std::array<std::string_view, 3> keys{
        "prefix", "start", "step"};
};
template <>
struct FieldKeys<TripFormFieldChanged> {
    static constexpr std::array<std::string_view, 6> keys{
        "headsign", "notes", "code", "min_cap", "term_first", "term_last"};
};
template <>
struct FieldKeys<RegimeFieldChanged> {
    static constexpr std::array<std::string_view, 4> keys{
        "removed", "start", "end", "added"};
};
template <>
struct FieldKeys<VehicleBlockFieldChanged> {
    static constexpr std::array<std::string_view, 2> keys{
        "notes", "code"};
};
template <>
struct FieldKeys<WorkRuleFieldChanged> {
    static constexpr std::array<std::string_view, 8> keys{
        "max_amplitude_h", "max_work_h", "max_driving_h", "min_break_m", "sign_on_m", "sign_off_m",
        "min_daily_rest_h", "max_consecutive_days"};
};
template <>
struct FieldKeys<DutyFieldChanged> {
    static constexpr std::array<std::string_view, 2> keys{
        "code", "notes"};
};
template <>
struct FieldKeys<PayrollRuleFieldChanged> {
    static constexpr std::array<std::string_view, 8> keys{
        "meal", "amp_h", "amp_rate", "sunday", "holiday", "night", "leave_entitlement", "split"};
};
template <>
struct FieldKeys<SegmentChainFieldChanged> {
    static constexpr std::array<std::string_view, 5> keys{
        "notes", "code", "label", "paid_wait", "deadhead"};
};
template <>
struct FieldKeys<IncidentFieldChanged> {
    static constexpr std::array<std::string_view, 4> keys{
        "desc", "answer", "time", "delay"};
};
template <>
struct FieldKeys<PtaFieldChanged> {
    static constexpr std::array<std::string_view, 2> keys{
        "name", "coverage"};
};
template <>
struct FieldKeys<UnavailabilityFieldChanged> {
    static constexpr std::array<std::string_view, 3> keys{
        "start", "end", "notes"};
};
template <>
struct FieldKeys<UserAccountFieldChanged> {
    static constexpr std::array<std::string_view, 3> keys{
        "username", "display_name", "password"};
};
template <>
struct FieldKeys<VehicleCategoryFieldChanged> {
    static constexpr std::array<std::string_view, 7> keys{
        "code", "seats", "length", "price_km", "price_hour", "min_price", "name"};
};
template <>
struct FieldKeys<EstablishmentFieldChanged> {
    static constexpr std::array<std::string_view, 9> keys{
        "name", "address", "postal_code", "city", "siret", "licence", "phone", "dispatch_phone", "footer"};
};
template <>
struct FieldKeys<PartFieldChanged> {
    static constexpr std::array<std::string_view, 9> keys{
        "name", "unit", "stock", "min_stock", "unit_cost", "location", "supplier", "receipt_qty", "reference"};
};
template <>
struct FieldKeys<MaintenancePlanFieldChanged> {
    static constexpr std::array<std::string_view, 4> keys{
        "name", "notes", "km", "months"};
};
template <>
struct FieldKeys<WorkOrderFieldChanged> {
    static constexpr std::array<std::string_view, 6> keys{
        "title", "notes", "start_date", "end_date", "workshop", "cost"};
};
// Keyed flags.
template <>
struct FieldKeys<ToggleLineFlag> {
    static constexpr std::array<std::string_view, 3> keys{
        "long_distance", "ticketing", "avls"};
};
template <>
struct FieldKeys<ToggleStopFlag> {
    static constexpr std::array<std::string_view, 3> keys{
        "pmr", "amenities", "regulation"};
};
template <>
struct FieldKeys<ToggleDriverAppFeature> {
    static constexpr std::array<std::string_view, 10> keys{
        "counters", "leave_balance", "exchanges", "availabilities", "incidents", "vehicle_reports",
        "vehicle_checks", "road_sheet", "payroll", "leave_requests"};
};

template <class M>
concept KeyedTextMessage = requires(M m) {
    FieldKeys<M>::keys;
    { m.key } -> std::same_as<std::string&>;
    { m.text } -> std::same_as<std::string&>;
};
template <class M>
concept KeyedFlagMessage = requires(M m) {
    FieldKeys<M>::keys;
    { m.key } -> std::same_as<std::string&>;
    { m.value } -> std::same_as<bool&>;
};

/// Whether `key` is one of the keys of `M`'s form.
template <class M>
[[nodiscard]] constexpr bool is_field_key(std::string_view key) {
    for (std::string_view k : FieldKeys<M>::keys) {
        if (k == key) return true;
    }
    return false;
}

/// The text callback of a keyed field: `M` with the key and the text exactly as typed.
template <KeyedTextMessage M>
[[nodiscard]] auto field_text(std::string key) {
    assert(is_field_key<M>(key));
    return [key = std::move(key)](std::string text) {
        M m;  // by member: not every keyed message declares the key first
        m.key = key;
        m.text = std::move(text);
        return Message{std::move(m)};
    };
}

/// The check-box callback of a keyed flag: `M` with the key and the new state.
template <KeyedFlagMessage M>
[[nodiscard]] auto field_flag(std::string key) {
    assert(is_field_key<M>(key));
    return [key = std::move(key)](bool state) {
        M m;
        m.key = key;
        m.value = state;
        return Message{std::move(m)};
    };
}

/// A realised-hours input of one row (`start`, `end` or `reason`).
[[nodiscard]] inline auto actual_field(std::string key, Uuid row_id) {
    return [key = std::move(key), row_id](std::string text) {
        return Message{ActualFieldChanged{key, std::move(text), row_id}};
    };
}
/// The agent-service input of one trip.
[[nodiscard]] inline auto crew_service_field(Uuid trip_id) {
    return [trip_id](std::string text) { return Message{CrewServiceChanged{std::move(text), trip_id}}; };
}
/// The stop-time input of row `index` (from 0) of the trip form.
[[nodiscard]] inline auto trip_stop_time_field(std::uint64_t index) {
    return [index](std::string text) { return Message{TripStopTimeChanged{std::move(text), index}}; };
}
/// A leave-balance input of one driver: days entitled, or carried over.
[[nodiscard]] inline auto leave_balance_field(Uuid driver_id, bool carried_over) {
    return [driver_id, carried_over](std::string text) {
        return Message{LeaveBalanceChanged{std::move(text), driver_id, carried_over}};
    };
}

// Pick-list labels: the views and the resolvers build them with the same rules.

/// "{number} — {title}".
[[nodiscard]] std::string contract_label(const ServiceContract& c);
/// "{name} ({seats} pl.)" for the vehicle-block form.
[[nodiscard]] std::string category_seats_label(const VehicleCategory& c);
/// "{code} — {label} ({departure}–{arrival})", times as HH:MM.
[[nodiscard]] std::string segment_label(const Segment& s);
/// "{reference} — {name} (stock {stock})", the stock in its shortest form (3, 2.5).
[[nodiscard]] std::string part_label(const Part& p);
/// The shortest plain decimal text that reads back as `v` (2, 0.5, 1.25), never in exponent form.
[[nodiscard]] std::string shortest_decimal(double v);
/// The short name, then " — " and the long name when it is not empty.
[[nodiscard]] std::string line_label(const MapLineDto& l);
[[nodiscard]] std::string line_label(const LineDto& l);

/// The first record whose label equals `chosen` byte for byte.
template <class T, class Label>
[[nodiscard]] const T* find_by_label(std::span<const T> records, std::string_view chosen, Label label) {
    for (const T& r : records) {
        if (label(r) == chosen) return &r;
    }
    return nullptr;
}
/// Index resolvers give 0 when nothing matches.
template <class T, class Label>
[[nodiscard]] std::uint64_t resolve_index(std::span<const T> records, std::string_view chosen, Label label) {
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (label(records[i]) == chosen) return i;
    }
    return 0;
}
/// Optional-id resolvers give none when nothing matches.
template <class T, class Label>
[[nodiscard]] std::optional<Uuid> resolve_id(std::span<const T> records, std::string_view chosen, Label label) {
    const T* r = find_by_label(records, chosen, label);
    return r ? std::optional<Uuid>(r->id) : std::nullopt;
}

/// The label that stands for every line in the vehicle-block line filter.
inline constexpr std::string_view kAllLines = "Toutes les lignes";
/// The label that stands for every driver as recipient of a message.
inline constexpr std::string_view kAllDrivers = "Tous les conducteurs";

// Resolvers of the record screens' pick lists: the chosen label back to its record.
[[nodiscard]] Message resolve_quote_customer(const App& app, std::string_view chosen);
[[nodiscard]] Message resolve_contract_customer(const App& app, std::string_view chosen);
[[nodiscard]] Message resolve_quote_category(const App& app, std::string_view chosen);
/// `key` is `customer`, `contract`, `subcontractor`, `category`, `driver` or `vehicle`.
[[nodiscard]] Message resolve_segment_pick(const App& app, std::string key, std::string_view chosen);
[[nodiscard]] Message resolve_driver_establishment(const App& app, std::string_view chosen);
[[nodiscard]] Message resolve_driver_default_vehicle(const App& app, std::string_view chosen);
[[nodiscard]] Message resolve_vehicle_form_category(const App& app, std::string_view chosen);
[[nodiscard]] Message resolve_block_line_filter(const App& app, std::string_view chosen);
/// The depots of the vehicle-block board, as the view lists them.
[[nodiscard]] Message resolve_block_depot(std::span<const DepotDto> depots, std::string_view chosen);
[[nodiscard]] Message resolve_block_category(const App& app, std::string_view chosen);
[[nodiscard]] Message resolve_roster_member(const App& app, std::string_view chosen);
[[nodiscard]] Message resolve_chain_segment(const App& app, std::string_view chosen);
[[nodiscard]] Message resolve_chain_driver(const App& app, std::string_view chosen);
[[nodiscard]] Message resolve_chain_vehicle(const App& app, std::string_view chosen);
[[nodiscard]] Message resolve_message_recipient(const App& app, std::string_view chosen);
[[nodiscard]] Message resolve_incident_driver(const App& app, std::string_view chosen);
[[nodiscard]] Message resolve_incident_vehicle(const App& app, std::string_view chosen);
[[nodiscard]] Message resolve_unavailability_driver(const App& app, std::string_view chosen);
[[nodiscard]] Message resolve_plan_vehicle(const App& app, std::string_view chosen);
[[nodiscard]] Message resolve_plan_category(const App& app, std::string_view chosen);
[[nodiscard]] Message resolve_work_order_vehicle(const App& app, std::string_view chosen);
/// The vehicle of the work order form: the one chosen, else, for a new order, the fleet's first;
/// what its save sends and its pick list shows. None without either.
[[nodiscard]] std::optional<Uuid> work_order_vehicle(const App& app);
/// The same for the work order form `form` (a save's form as it was pressed).
[[nodiscard]] std::optional<Uuid> work_order_vehicle(const App& app, const Form& form);
/// The workshop's parts, as the view lists them.
[[nodiscard]] Message resolve_issue_part(std::span<const Part> parts, std::string_view chosen);

/// The change callback of a widget whose value goes unchanged into `M`: the text of an input,
/// the option of a fixed pick list, the state of a check box, a base map, a network choice.
template <MessageStruct M>
[[nodiscard]] auto wrap() {
    return [](auto value) { return Message{M{std::move(value)}}; };
}

/// The compact-mode toggler: the same message whatever state it reports.
[[nodiscard]] inline auto compact_mode_toggle() {
    return [](bool) { return Message{ToggleCompactMode{}}; };
}

/// A colour chip of the line form: round, bordered 2 px white when it is the form's colour
/// (ASCII case ignored).
[[nodiscard]] ui::Button::StyleFn swatch_style(std::string swatch_hex, ui::Color swatch,
                                               std::string_view current_hex);
/// A day of the 365-day calendar: its colour, bordered in its second colour while hovered or marked.
[[nodiscard]] ui::Button::StyleFn day_cell_style(ui::Color fill, ui::Color second, bool marked);

}  // namespace melvora::app
