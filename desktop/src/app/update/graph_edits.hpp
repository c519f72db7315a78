#pragma once
/// The pieces of the graph's trip edits that the update step builds from the state: undo history,
/// request bodies and the readers of the form texts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/message/payloads.hpp"
#include "app/state/edited_fields.hpp"
#include "app/state/screen_state.hpp"
#include "app/update/form_text.hpp"

namespace melvora::app {

struct App;

inline constexpr std::size_t kUndoDepth = 30;

/// Appends the entry; the oldest goes once more than 30 are held.
void push_undo_entry(std::vector<UndoEntry>& history, UndoEntry entry);

/// The text trimmed of Unicode white space; none when nothing is left.
[[nodiscard]] std::optional<std::string> trimmed_opt_string(std::string_view text);

/// The renumbering start: blank gives `blank`; a text that does not read is named in `r`.
[[nodiscard]] std::int32_t renumber_start(FormReader& r, std::string_view caption, const std::string& text,
                                          std::int32_t blank);
/// The renumbering step, at least 1: blank gives 2; a text that does not read is named in `r`.
[[nodiscard]] std::int32_t renumber_step(FormReader& r, std::string_view caption, const std::string& text);
/// Whole minutes of the shift step within a day either way: blank gives 5; a text that does not
/// read is named in `r` under `caption`.
[[nodiscard]] std::int32_t shift_step_minutes(FormReader& r, std::string_view caption, const std::string& text);
/// The shift step shown on the buttons: 5 when the text does not read.
[[nodiscard]] std::int32_t shift_step_minutes(const std::string& text);
/// The custom ratio clamped to 50 .. 250: blank gives 115; a text that does not read is named in `r`.
[[nodiscard]] std::int32_t custom_percent(FormReader& r, const std::string& text);
/// The custom ratio shown on its button: 115 when the text does not read.
[[nodiscard]] std::int32_t custom_percent(const std::string& text);
/// 0-based first and last stop of a partial terminus from the 1-based texts: blank gives the first
/// stop and the one after it; a text that does not read is named in `r`.
[[nodiscard]] std::pair<std::int32_t, std::int32_t> terminus_positions(FormReader& r, const std::string& first,
                                                                       const std::string& last);

/// The save body of a trip with its loaded values.
[[nodiscard]] TripInput trip_body(const GraphTripDto& t);
/// The trip as a saved `body` makes it: the inverse of `trip_body`.
void apply_trip_body(GraphTripDto& t, const TripInput& body);
/// The save body of the trip sheet: the fields edited in the sheet over the trip's loaded
/// values. An edited stop time moves its arrival and departure together (the wait kept); a text
/// that does not read is named in `r`.
/// The trip sheet's texts and choices as the user left them, with the fields they edited.
struct TripSheet {
    std::string code, headsign, notes, min_capacity;
    std::vector<std::string> stop_times;
    bool duplicate = false;
    std::optional<Uuid> regime_id;
    EditedFields edited;
};
[[nodiscard]] TripSheet trip_sheet_of(const App& app);
/// The sheet `s` read over the trip `t`: `t` as loaded, the edited fields on top.
[[nodiscard]] TripInput trip_form_body(const GraphTripDto& t, const TripSheet& s, FormReader& r);
[[nodiscard]] TripInput trip_form_body(const GraphTripDto& t, const App& app, FormReader& r);
/// The key of stop `index` (from 0) of the trip sheet among its edited fields.
[[nodiscard]] std::string trip_stop_key(std::size_t index);
/// The bodies that put back the times of an undone profile over the trips as loaded now.
[[nodiscard]] std::vector<std::pair<Uuid, TripInput>> undo_times_bodies(const App& app, const UndoTimes& undo);
/// The trips of `undo` without a body (gone from the graph shown) moved into an entry of their
/// own under the same label, and `undo` relabelled with the part it restores; none when every
/// trip has its body.
[[nodiscard]] std::optional<UndoTimes> take_missing_trips(UndoTimes& undo);

/// The generator's request for the selected route, or the warning that stops it (a number text,
/// departure or band that does not read is named in it); none of both
/// when the generator cannot run (no graph, no valid route).
struct GeneratorRequest {
    std::optional<Uuid> route;
    TripGenerationInput parameters;
    std::string warning;
};
[[nodiscard]] GeneratorRequest generator_request(const App& app);
/// Departures every "Pas (min)": blank gives 30 minutes, at least one minute; a text that does
/// not read is named in `r`.
[[nodiscard]] std::int32_t generator_headway_seconds(FormReader& r, const std::string& text);

/// The regime form `form` as a save body, its blank dates from the working day `day`; `week_parity`
/// and `kind` are those of the edited regime. A date or list that does not read is named in `reader`.
[[nodiscard]] ServicePatternInput regime_body(const RegimeForm& form, Date day, std::string week_parity, std::string kind,
                                              FormReader& reader);
/// The added-dates text of "+ Fériés FR" for the working date.
[[nodiscard]] std::string french_holidays_text(const Date& working_date);
/// The old list text, its trailing commas and blanks cut, then ", " and `more`; `more` alone
/// when the old text is blank.
[[nodiscard]] std::string append_date_ranges(std::string_view old_text, std::string_view more);

/// Names in `r` each costing hypothesis whose text is not blank and does not read (blank: its default).
void check_costing_hypotheses(FormReader& r, const App& app);

/// The offer audit of the working year (the working date alone when the year cannot be dated).
[[nodiscard]] OfferAuditInput audit_input(std::int32_t year, const Date& working_date);

}  // namespace melvora::app
