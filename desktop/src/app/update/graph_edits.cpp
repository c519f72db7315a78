#include "app/update/graph_edits.hpp"

#include "app/state/app.hpp"
#include "text/format.hpp"
#include "text/trip_times.hpp"

#include <algorithm>

namespace melvora::app {

void push_undo_entry(std::vector<UndoEntry>& history, UndoEntry entry) {
    history.push_back(std::move(entry));
    while (history.size() > kUndoDepth) history.erase(history.begin());
}

std::optional<std::string> trimmed_opt_string(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    return std::string(text);
}

std::int32_t renumber_start(std::string_view text, std::int32_t fallback) {
    return text::parse_trimmed_i32(text).value_or(fallback);
}

std::int32_t renumber_step(std::string_view text) { return std::max(text::parse_trimmed_i32(text).value_or(2), 1); }

std::int32_t shift_step_minutes(std::string_view text) { return text::parse_trimmed_i32(text).value_or(5); }

std::int32_t custom_percent(std::string_view text) {
    const auto v = text::parse_trimmed_i32(text);
    return v ? std::clamp(*v, 50, 250) : 115;
}

std::pair<std::int32_t, std::int32_t> terminus_positions(std::string_view first_text, std::string_view last_text) {
    const auto f = text::parse_trimmed_i32(first_text);
    const auto first = static_cast<std::int32_t>(f ? std::max<std::int64_t>(std::int64_t{*f} - 1, 0) : 0);
    const auto l = text::parse_trimmed_i32(last_text);
    std::int64_t last = l ? std::int64_t{*l} - 1 : 1;
    last = std::max<std::int64_t>(last, std::int64_t{first} + 1);
    return {first, static_cast<std::int32_t>(std::min<std::int64_t>(last, INT32_MAX))};
}

TripInput trip_body(const GraphTripDto& t) {
    TripInput b;
    b.code = t.code;
    b.headsign = t.headsign;
    b.arrivals = t.arrivals;
    b.departures = t.departures;
    b.platforms = t.platforms;
    b.units = t.units;
    b.servicePatternId = t.servicePatternId;
    b.operationalNotes = t.operationalNotes;
    b.isDuplicate = t.isDuplicate;
    b.minVehicleCapacity = t.minVehicleCapacity;
    return b;
}

TripInput trip_form_body(const GraphTripDto& t, const App& app) {
    TripInput b = trip_body(t);
    for (std::size_t k = 0; k < app.trip_form_stop_times.size(); ++k) {
        const auto v = text::parse_time_of_day(app.trip_form_stop_times[k]);
        if (!v) continue;
        if (k < b.arrivals.size()) b.arrivals[k] = *v;
        if (k < b.departures.size()) b.departures[k] = *v;
    }
    b.code = app.trip_form_code;
    b.headsign = trimmed_opt_string(app.trip_form_headsign);
    b.operationalNotes = trimmed_opt_string(app.trip_form_notes);
    // Without a choice made in the form, the trip keeps its own regime.
    b.servicePatternId = app.trip_form_regime_id ? app.trip_form_regime_id : std::optional<Uuid>(t.servicePatternId);
    b.isDuplicate = app.trip_form_duplicate;
    b.minVehicleCapacity = text::parse_trimmed_i32(app.trip_form_min_capacity);
    return b;
}

OfferAuditInput audit_input(std::int32_t year, const Date& working_date) {
    OfferAuditInput in;
    const auto from = Date::from_ymd(year, 1, 1);
    const auto to = Date::from_ymd(year, 12, 31);
    in.from = from && to ? *from : working_date;
    in.to = from && to ? *to : working_date;
    in.checkPatternOverlaps = true;
    return in;
}

}  // namespace melvora::app
