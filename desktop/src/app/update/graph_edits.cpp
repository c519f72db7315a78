/*
 * Turns text typed in the graph's forms into request bodies, and keeps the undo data for trip
 * edits. Form values go through a FormReader, which gathers unreadable fields under their captions
 * so that a caller can report them together. Trip edits start from a full copy of the loaded trip
 * and overwrite only what changed; undoing times works the same way on the graph loaded now. The
 * functions read the app without changing it, and results go back by value or into the arguments
 * passed in.
 */
#include "app/update/graph_edits.hpp"

#include "app/state/app.hpp"
#include "app/tasks/screen_tasks.hpp"
#include "bem/costing.hpp"
#include "text/date_list.hpp"
#include "text/format.hpp"
#include "text/service_calendar.hpp"
#include "text/trip_times.hpp"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace melvora::app {

// The newest entry sits at the back; past kUndoDepth the oldest are dropped from the front.
void push_undo_entry(std::vector<UndoEntry>& history, UndoEntry entry) {
    history.push_back(std::move(entry));
    while (history.size() > kUndoDepth) history.erase(history.begin());
}

std::optional<std::string> trimmed_opt_string(std::string_view text) { return opt_text(text); }

// `blank` is both the starting value and the reader's fallback. Unlike the step, the start is not
// clamped, so zero or a negative number passes through.
std::int32_t renumber_start(FormReader& r, std::string_view caption, const std::string& text, std::int32_t blank) {
    std::int32_t v = blank;
    r.whole("start", caption, text, v, blank);
    return v;
}

// Falls back to 2 and never returns less than 1: a typed 0 or -3 gives 1, so successive codes
// always move forward.
std::int32_t renumber_step(FormReader& r, std::string_view caption, const std::string& text) {
    std::int32_t v = 2;
    r.whole("step", caption, text, v, 2);
    return std::max(v, 1);
}

// Negative steps are kept, since a shift can go either way, but the size is held to one day: 2000
// becomes 1440 and -2000 becomes -1440.
std::int32_t shift_step_minutes(FormReader& r, std::string_view caption, const std::string& text) {
    constexpr std::int32_t kDay = 24 * 60;
    std::int32_t v = 5;
    r.whole("shift", caption, text, v, 5);
    return std::clamp(v, -kDay, kDay);
}

// For callers that need only the number: the reader is local, so whatever it noted about the text
// is dropped on return.
std::int32_t shift_step_minutes(const std::string& text) {
    FormReader r;
    return shift_step_minutes(r, "", text);
}

// Falls back to 115 and holds the result within 50 to 250, so a typed 300 gives 250.
std::int32_t custom_percent(FormReader& r, const std::string& text) {
    std::int32_t v = 115;
    r.whole("percent", "PROFIL TEMPS DE PARCOURS HP / HC (%)", text, v, 115);
    return std::clamp(v, 50, 250);
}

std::int32_t custom_percent(const std::string& text) {
    FormReader r;
    return custom_percent(r, text);
}

// Converts stop numbers counted from 1 into indexes counted from 0, with the last at least one
// past the first. The fallbacks 1 and 2 give {0, 1}; typing 3 and 3 gives {2, 3}. The arithmetic
// is in 64 bits because subtracting 1 from the smallest 32-bit number would overflow. The number
// of stops is not known here, so the indexes are not bounded by it.
std::pair<std::int32_t, std::int32_t> terminus_positions(FormReader& r, const std::string& first_text,
                                                        const std::string& last_text) {
    std::int32_t first_number = 1, last_number = 2;
    r.whole("term_first", "1er arrêt #", first_text, first_number, 1);
    r.whole("term_last", "Dernier #", last_text, last_number, 2);
    const auto first = static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t{first_number} - 1, 0));
    const std::int64_t last = std::max<std::int64_t>(std::int64_t{last_number} - 1, std::int64_t{first} + 1);
    return {first, static_cast<std::int32_t>(std::min<std::int64_t>(last, INT32_MAX))};
}

// Copies every editable field, so a body built from it and changed in one place sends the others
// back as loaded.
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

// The reverse of trip_body. An absent regime or duplicate flag leaves the trip's own value,
// whereas an absent headsign or note is copied too and clears the trip's.
void apply_trip_body(GraphTripDto& t, const TripInput& b) {
    t.code = b.code;
    t.headsign = b.headsign;
    t.arrivals = b.arrivals;
    t.departures = b.departures;
    t.platforms = b.platforms;
    t.units = b.units;
    if (b.servicePatternId) t.servicePatternId = *b.servicePatternId;
    t.operationalNotes = b.operationalNotes;
    if (b.isDuplicate) t.isDuplicate = *b.isDuplicate;
    t.minVehicleCapacity = b.minVehicleCapacity;
}

// The index counts from 0, so the first stop is "stop:0" although its caption shows 1.
std::string trip_stop_key(std::size_t index) { return "stop:" + std::to_string(index); }

// The braces fill TripSheet by position, so this order has to follow its members.
TripSheet trip_sheet_of(const App& app) {
    return TripSheet{app.trip_form_code,       app.trip_form_headsign, app.trip_form_notes,
                     app.trip_form_min_capacity, app.trip_form_stop_times, app.trip_form_duplicate,
                     app.trip_form_regime_id,  app.trip_form_edited};
}

// Starts from the loaded trip and lays the sheet's fields over it. A stop's arrival moves with its
// departure, which keeps the dwell time: with arrival 28800 and departure 28860, a departure read
// as 29100 moves both by 240, and the arrival becomes 29040.
TripInput trip_form_body(const GraphTripDto& t, const TripSheet& sheet, FormReader& r) {
    TripInput b = trip_body(t);
    for (std::size_t k = 0; k < sheet.stop_times.size() && k < b.departures.size(); ++k) {
        const std::string key = trip_stop_key(k);
        // A stop the reader does not read keeps both loaded times, so its displayed text is never
        // parsed back into the trip.
        if (!r.reads(key)) continue;
        std::int32_t departure = b.departures[k];
        r.time(key, "Arrêt " + std::to_string(k + 1), sheet.stop_times[k], departure, departure);
        // Widened first, as the difference of two 32-bit times may not fit in 32 bits.
        const std::int64_t moved = std::int64_t{departure} - b.departures[k];
        b.departures[k] = departure;
        // Arrivals may be fewer than departures. The clamp below also keeps an arrival from
        // falling after its departure.
        if (k < b.arrivals.size()) {
            const std::int64_t arrival = std::int64_t{b.arrivals[k]} + moved;
            b.arrivals[k] = static_cast<std::int32_t>(
                std::clamp<std::int64_t>(arrival, std::numeric_limits<std::int32_t>::min(), departure));
        }
    }
    r.typed("code", sheet.code, b.code);
    r.choice("headsign", trimmed_opt_string(sheet.headsign), b.headsign);
    r.choice("notes", trimmed_opt_string(sheet.notes), b.operationalNotes);
    // Without a choice made in the form, the trip keeps its own regime.
    if (sheet.regime_id) r.choice("regime", sheet.regime_id, b.servicePatternId);
    r.choice("duplicate", std::optional<bool>(sheet.duplicate), b.isDuplicate);
    r.whole("min_cap", "Capacité min.", sheet.min_capacity, b.minVehicleCapacity);
    return b;
}

TripInput trip_form_body(const GraphTripDto& t, const App& app, FormReader& r) { return trip_form_body(t, trip_sheet_of(app), r); }

// Only the times come from the undo; code, notes, regime and the rest come from the trip as loaded
// now, so later changes to them survive. Trips no longer in the graph are skipped, so the result
// can be shorter than `undo.trips`, and is empty without a graph.
std::vector<std::pair<Uuid, TripInput>> undo_times_bodies(const App& app, const UndoTimes& undo) {
    std::vector<std::pair<Uuid, TripInput>> out;
    if (!app.line_graph) return out;
    // Points into the loaded graph's trips, so the map must not outlive this call or a change to
    // that list.
    std::unordered_map<Uuid, const GraphTripDto*> loaded;
    loaded.reserve(app.line_graph->trips.size());
    for (const GraphTripDto& t : app.line_graph->trips) loaded.emplace(t.id, &t);
    for (const TripTimes& times : undo.trips) {
        const auto it = loaded.find(times.id);
        if (it == loaded.end()) continue;
        TripInput b = trip_body(*it->second);
        b.arrivals = times.arrivals;
        b.departures = times.departures;
        out.emplace_back(times.id, std::move(b));
    }
    return out;
}

// Splits an undo that has bodies for only some of its trips: those with a body stay in `undo`, the
// others are returned as an undo of their own. With as many bodies as trips it returns nothing and
// leaves `undo` untouched.
std::optional<UndoTimes> take_missing_trips(UndoTimes& undo) {
    if (undo.bodies.size() >= undo.trips.size()) return std::nullopt;
    std::unordered_set<Uuid> sent;
    for (const auto& b : undo.bodies) sent.insert(b.first);
    // Takes the label before the count is appended to it below, so the remainder keeps the plain
    // wording.
    UndoTimes left{{}, undo.label, {}};
    std::vector<TripTimes> kept;
    // Counted before the list is replaced: with 2 of 3 trips kept, the label gains ", 2 course(s)
    // sur 3".
    const std::size_t all = undo.trips.size();
    for (TripTimes& t : undo.trips) (sent.contains(t.id) ? kept : left.trips).push_back(std::move(t));
    undo.trips = std::move(kept);
    undo.label += ", " + std::to_string(undo.trips.size()) + " course(s) sur " + std::to_string(all);
    return left;
}

// Only reports and returns no values. A blank field passes; text that is not blank and does not
// parse is named by its caption.
void check_costing_hypotheses(FormReader& r, const App& app) {
    const std::pair<std::string_view, const std::string*> fields[] = {
        {"€/km commercial", &app.costing_comm_km}, {"€/km HLP", &app.costing_hlp_km},
        {"€/h conducteur", &app.costing_driver_h}, {"Fixe €/véh./an", &app.costing_veh_year},
        {"Péages & divers €/j", &app.costing_tolls_day},
    };
    for (const auto& [caption, text] : fields)
        if (!trimmed(*text).empty() && !bem::read_costing_value(*text)) r.unreadable(caption, "nombre attendu");
}

// Covers the whole calendar year. If either end cannot be formed as a date, both fall back to the
// working date, so the range never mixes the two.
OfferAuditInput audit_input(std::int32_t year, const Date& working_date) {
    OfferAuditInput in;
    const auto from = Date::from_ymd(year, 1, 1);
    const auto to = Date::from_ymd(year, 12, 31);
    in.from = from && to ? *from : working_date;
    in.to = from && to ? *to : working_date;
    in.checkPatternOverlaps = true;
    return in;
}

// Minutes to seconds, with at least one minute: 30 gives 1800 and 0 gives 60. The product is taken
// in 64 bits and capped, since a large typed number would overflow.
std::int32_t generator_headway_seconds(FormReader& r, const std::string& text) {
    std::int32_t minutes = 30;
    r.whole("interval", "Pas (min)", text, minutes, 30);
    return static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{std::max(minutes, 1)} * 60, INT32_MAX));
}

namespace {

/// Names the field of a list whose `items` did not read, with the items as typed.
void unreadable_items(FormReader& r, std::string_view caption, std::string_view expects,
                      const std::vector<std::string>& items) {
    // An empty list reports nothing, so callers can pass their skipped items without checking
    // first.
    if (items.empty()) return;
    std::string list;
    for (const std::string& item : items) list += (list.empty() ? "" : " ; ") + item;
    r.unreadable(caption, std::string(expects) + ", illisible : " + list);
}

}  // namespace

// Without a route the result comes back with no warning; other obstacles set `warning`. The route
// is filled in last, so an early return leaves it as constructed. Typed free departures take
// precedence over the first, last and slice fields, which are then not read.
GeneratorRequest generator_request(const App& app) {
    GeneratorRequest out;
    const GraphRouteDto* route = generator_route_of(app);
    if (!route) return out;
    const ServicePatternDto* regime = generator_pattern_of(app);
    if (!regime) {
        out.warning = "Aucun régime sélectionné";
        return out;
    }
    TripGenerationInput& in = out.parameters;
    FormReader r;
    std::vector<std::string> skipped;
    const std::vector<std::int32_t> free = text::parse_departure_list(app.generator_free_departures, &skipped);
    // One unreadable time is enough to report the field; the times that did parse are not used on
    // their own.
    if (!skipped.empty()) {
        unreadable_items(r, "Départs libres (non cadencés, prioritaire)", "heures HH:MM attendues", skipped);
    } else if (!free.empty()) {
        // The ends of the list serve as first and last departure, which relies on the parser
        // giving it in time order.
        in.firstDeparture = free.front();
        in.lastDeparture = free.back();
        in.explicitDepartures = free;
    } else {
        const auto first = text::parse_time_of_day(app.generator_first_departure);
        if (!first) {
            out.warning = "Heure de 1er départ invalide";
            return out;
        }
        const auto last = text::parse_time_of_day(app.generator_last_departure);
        if (!last) {
            out.warning = "Heure de dernier départ invalide";
            return out;
        }
        in.firstDeparture = *first;
        in.lastDeparture = *last;
        // `skipped` can be reused because this branch is reached only when it is empty.
        const auto slices = text::parse_cadence_slices(app.generator_slices, &skipped);
        unreadable_items(r, "Tranches horaires & HP/HC (@115%)", "tranches HH:MM-HH:MM=min[@%] attendues",
                         skipped);
        // Without slices `bands` stays unset rather than becoming an empty list.
        if (!slices.empty()) {
            in.bands.emplace();
            for (const auto& sl : slices) in.bands->push_back({sl.start, sl.end, sl.step, sl.percent});
        }
    }
    // Interval and numbering are read with free departures too, so an unreadable one is reported
    // in either mode.
    in.headwaySeconds = generator_headway_seconds(r, app.generator_interval);
    r.whole("start", "Début", app.generator_number_start, in.codeStart);
    in.codeStep = renumber_step(r, "Pas", app.generator_number_step);
    if (r.failed()) {
        out.warning = "Valeur illisible, génération impossible : " + r.names();
        return out;
    }
    in.servicePatternId = regime->id;
    in.codePrefix = trimmed_opt_string(app.generator_prefix);
    out.route = route->id;
    return out;
}

// The week parity and kind arrive already chosen and are moved in unchecked; the reader collects
// problems with the dates, which the caller has to look at before using the body.
ServicePatternInput regime_body(const RegimeForm& form, Date day, std::string week_parity, std::string kind, FormReader& reader) {
    ServicePatternInput in;
    in.name = trimmed_opt_string(form.name).value_or("");
    in.weekdays = text::format_day_set(form.days);
    // Blank dates: from the working day, for a year; blank lists: none.
    Date start = day;
    reader.date("start", "Du", form.start, start, day);
    in.startDate = start;
    // The default end is counted from the start just read, so the start must come first: 1 January
    // 2025 gives 1 January 2026. If no such date can be formed, the working day is used.
    Date end = add_days(start, 365).value_or(day);
    reader.date("end", "Au", form.end, end, end);
    in.endDate = end;
    auto list = [&](std::string_view key, std::string_view caption, const std::string& t) -> std::optional<std::vector<Date>> {
        std::vector<Date> days;
        reader.date_list(key, caption, t, days);
        // No dates read means an absent list, not an empty one.
        if (days.empty()) return std::nullopt;
        return days;
    };
    in.addedDates = list("added", "Dates ajoutées", form.added);
    in.removedDates = list("removed", "Dates exclues", form.removed);
    in.weekParity = std::move(week_parity);
    in.kind = std::move(kind);
    return in;
}

// From August on, next year's holidays follow this year's, in one comma-separated text.
std::string french_holidays_text(const Date& working_date) {
    std::vector<Date> days = text::french_public_holidays(working_date.year);
    if (working_date.month >= 8) {
        const auto next = text::french_public_holidays(working_date.year + 1);
        days.insert(days.end(), next.begin(), next.end());
    }
    std::string out;
    for (const Date& d : days) {
        if (!out.empty()) out += ", ";
        out += text::format_date_dmy(d);
    }
    return out;
}

// Joins with exactly one separator by stripping trailing commas and blanks first: "01/05, , " plus
// "08/05" gives "01/05, 08/05". Blank old text gives `more` alone.
std::string append_date_ranges(std::string_view old_text, std::string_view more) {
    std::string_view kept = trim_unicode_whitespace(old_text);
    if (kept.empty()) return std::string(more);
    while (!kept.empty() && kept.back() == ',') kept = trim_unicode_whitespace(kept.substr(0, kept.size() - 1));
    // What is left before the trailing commas keeps its leading blanks as typed.
    const std::string_view head = old_text.substr(0, static_cast<std::size_t>(kept.data() - old_text.data()) + kept.size());
    return std::string(head) + ", " + std::string(more);
}

}  // namespace melvora::app
