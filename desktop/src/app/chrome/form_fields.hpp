#pragma once
/// The callbacks that form views attach to their widgets: keyed text and flag fields, row
/// fields, pick-list labels and the resolvers that turn a chosen label back into its record,
/// and the two button looks computed from a widget's state.

#include "app/state/app.hpp"
#include "records/commerce.hpp"
#include "records/fleet.hpp"
#include "records/network.hpp"
#include "records/regular_services.hpp"
#include "records/timetable.hpp"
#include "records/workshop.hpp"
#include "ui/widgets/button.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace melvora::app {

/// The text callback of a keyed field: `M{key, text}` with the text exactly as typed.
template <class M>
[[nodiscard]] auto field_text(std::string key) {
    return [key = std::move(key)](std::string text) { return Message{M{key, std::move(text)}}; };
}

/// The check-box callback of a keyed flag: `M{key, state}`.
template <class M>
[[nodiscard]] auto field_flag(std::string key) {
    return [key = std::move(key)](bool state) { return Message{M{key, state}}; };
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

// Resolvers of the record screens' pick lists.
[[nodiscard]] Message resolve_quote_customer(const App& app, std::string_view chosen);
[[nodiscard]] Message resolve_contract_customer(const App& app, std::string_view chosen);
[[nodiscard]] Message resolve_segment_pick(const App& app, std::string key, std::string_view chosen);
[[nodiscard]] Message resolve_block_line_filter(const App& app, std::string_view chosen);
[[nodiscard]] Message resolve_message_recipient(const App& app, std::string_view chosen);
[[nodiscard]] Message resolve_roster_member(const App& app, std::string_view chosen);
[[nodiscard]] Message resolve_chain_segment(const App& app, std::string_view chosen);
[[nodiscard]] Message resolve_unavailability_driver(const App& app, std::string_view chosen);
[[nodiscard]] Message resolve_work_order_vehicle(const App& app, std::string_view chosen);
[[nodiscard]] Message resolve_issue_part(std::span<const Part> parts, std::string_view chosen);

/// A colour chip of the line form: round, bordered 2 px white when it is the form's colour
/// (ASCII case ignored).
[[nodiscard]] ui::Button::StyleFn swatch_style(std::string swatch_hex, ui::Color swatch,
                                               std::string_view current_hex);
/// A day of the 365-day calendar: its colour, bordered in its second colour while hovered or marked.
[[nodiscard]] ui::Button::StyleFn day_cell_style(ui::Color fill, ui::Color second, bool marked);

}  // namespace melvora::app
