// "Services agents": the agent service of every trip of one trip group, filtered and typed.
#include <memory>
#include <string>

#include "app/chrome/form_fields.hpp"
#include "app/message/rosters.hpp"
#include "app/state/rosters_state.hpp"
#include "text/format.hpp"
#include "theme/styles.hpp"
#include "views/blocks/screen_parts.hpp"
#include "views/chrome/palette_match.hpp"
#include "views/common/blocks.hpp"
#include "views/common/write_button.hpp"
#include "views/rosters/rosters_screen.hpp"

namespace melvora::views {

using namespace melvora::ui;
using app::Message;

// An edit that is present wins over the stored service even when it is empty: a stored "S01" with
// an empty edit reads as "", not "S01". Without an edit, a missing service also reads as an empty
// string. The filter and the input field both use this, so they agree on unsaved text.
std::string crew_effective_service(const app::App& app, const CrewTripDto& row) {
    if (const std::string* typed = app.read(app.crew_edits).get(row.id)) return *typed;
    return row.service.value_or("");
}

// Requires a loaded board, since the optional is dereferenced unchecked; `filtered_crew_trips`
// tests it first. The result keeps iterators into the board's rows and a pointer to the app, so it
// must not be used after those rows are replaced.
CrewTripFilter crew_trip_filter(const app::App& app) {
    const auto& rows = app.read(app.crew_board)->rows;
    return CrewTripFilter{&app, rows.begin(), rows.end(), palette_needle(app.list_search)};
}

// Returns the next matching row, or null once the rows run out. The position lives in `f`, so
// repeated calls continue where the last one stopped, and calls after the end keep returning null.
const CrewTripDto* crew_trip_filter_next(CrewTripFilter& f) {
    while (f.at != f.end) {
        // The iterator advances before the row is tested, so a row that is returned is not
        // examined again by the next call.
        const CrewTripDto& row = *f.at++;
        if (f.query.empty()) return &row;
        for (const std::string* field : {&row.line, &row.code, &row.from, &row.to})
            if (palette_matches(*field, f.query)) return &row;
        // Tested last, as it builds a string while the other fields are compared in place. It
        // looks at the typed value, so a row can enter or leave the filtered list while its
        // service is being edited.
        if (palette_matches(crew_effective_service(*f.app, row), f.query)) return &row;
    }
    return nullptr;
}

// Collects the matches in board order. The pointers refer to rows owned by the board, so the
// vector is usable only as long as they stay in place. No board gives an empty list, the same
// result as a filter without matches.
std::vector<const CrewTripDto*> filtered_crew_trips(const app::App& app) {
    std::vector<const CrewTripDto*> out;
    if (!app.read(app.crew_board)) return out;
    CrewTripFilter f = crew_trip_filter(app);
    while (const CrewTripDto* row = crew_trip_filter_next(f)) out.push_back(row);
    return out;
}

namespace {

// The message is optional because the import and save actions come from `write_press`, while the
// template download passes one outright.
Element header_button(std::string label, std::optional<Message> m, bool primary, const UiPalette& p) {
    return button(block_text(std::move(label), 12, primary ? p.on_accent : p.text))
        .padding(Padding(7, 12))
        .style(primary ? theme::primary_button_style(p) : theme::secondary_button_style(p))
        .on_press_maybe(std::move(m));
}

Element header_row(const app::App& app, const CrewBoardDto& board, const UiPalette& p) {
    Row patterns = row().spacing(6).align_y(Alignment::Center);
    for (const CrewPatternDto& pat : board.patterns)
        patterns.push(button(block_text(pat.name + " (" + std::to_string(pat.trips) + ")", 12, p.text))
                          .padding(Padding(6, 12))
                          .style(theme::toggle_button_style(p, board.patternId == pat.id))
                          .on_press(Message{app::SelectCrewPattern{pat.id}}));
    // The patterns scroll inside the part that takes the remaining width, so a long list of them
    // does not push the three buttons out of the row.
    return row(container(scrollable_row(std::move(patterns), p)).padding(Padding(6, 8)).width(Fill)
                   .style(theme::inset_panel_style(p)),
               header_button("Modèle Excel", Message{app::DownloadCrewTemplate{}}, false, p),
               header_button("Importer Excel", write_press(app, app::ImportCrewWorkbook{}), false, p),
               header_button("Enregistrer (" + std::to_string(app.read(app.crew_edits).size()) + " modif.)",
                             write_press(app, app::SaveCrewServices{}), true, p))
        .spacing(8)
        .width(Fill)
        .align_y(Alignment::Center);
}

// The cell widths 70, 90, 120, fill and 160 repeat those of the table header in
// `agent_services_screen_view`; change both together or the columns no longer line up. Typing is
// reported under the trip's id, so the edit stays tied to its trip whatever the filter shows.
Element trip_row(const app::App& app, const CrewTripDto& t, const UiPalette& p) {
    return container(row(block_text(t.line, 12, p.accent).width(Fixed(70)),
                         block_text(t.code, 12, p.text).width(Fixed(90)),
                         block_text(text::format_hhmm(t.start) + " \u2192 " + text::format_hhmm(t.end), 12, p.text)
                             .width(Fixed(120)),
                         block_text(t.from + " \u2192 " + t.to, 12, p.text).width(Fill),
                         text_field("ex. S01", crew_effective_service(app, t))
                             .size(12)
                             .width(Fixed(160))
                             .style(theme::text_input_style(p))
                             .on_input(app::crew_service_field(t.id)))
                         .spacing(10)
                         .width(Fill)
                         .align_y(Alignment::Center))
        .padding(Padding{4, 14, 4, 12})
        .width(Fill);
}

}  // namespace

Element agent_services_screen_view(const app::App& app, const UiPalette& p) {
    // Must come before the dereference below; without a board, the screen is a prompt to select a
    // network.
    if (!app.read(app.crew_board))
        return board_missing(app, "clipboard", "Services agents (plan de transport)",
                             "Sélectionnez un réseau pour saisir ou importer les services agents par course.", p);
    const CrewBoardDto& board = *app.read(app.crew_board);
    // Filtered once for the whole screen, so the "shown / total" count and the table rows come
    // from the same list.
    const std::vector<const CrewTripDto*> shown = filtered_crew_trips(app);
    Element filter = row(text_field("Filtrer par ligne, course, arrêt ou service agent…", app.list_search)
                             .size(12)
                             .padding(Padding(6, 9))
                             .style(theme::text_input_style(p))
                             .on_input([](std::string t) { return Message{app::ListSearchChanged{std::move(t)}}; }),
                         pill(std::to_string(shown.size()) + " / " + std::to_string(board.rows.size()) + " courses",
                              p.surface_muted, p.text_muted))
                         .spacing(8)
                         .width(Fill)
                         .align_y(Alignment::Center);
    // The list's callbacks run after this function's locals are gone, so they share ownership of
    // the vector. This covers the pointers only: the trips they lead to still belong to the board.
    const auto trips = std::make_shared<const std::vector<const CrewTripDto*>>(shown);
    // Rows are keyed by trip id rather than by index. If the filter drops the first of three
    // trips, the second moves from index 1 to 0 but keeps its key, and so is still recognised as
    // the same row.
    Element rows = lazy_list(trips->size(), std::nullopt, [trips](std::size_t i) { return ui::RowKey((*trips)[i]->id.bytes); },
                             [a = &app, trips, p](std::size_t i) { return trip_row(*a, *(*trips)[i], p); })
                       .spacing(2)
                       .width(Fill);
    // The header stays outside the scrollable part, so it remains visible while the trips scroll.
    Element table = container(column(table_header_row({{"Ligne", Fixed(70)},
                                                       {"Course", Fixed(90)},
                                                       {"Horaires", Fixed(120)},
                                                       {"Trajet", Fill},
                                                       {"Service agent", Fixed(160)}},
                                                      p),
                                     scrollable_column(std::move(rows), p).height(Fill))
                                  .spacing(6)
                                  .width(Fill)
                                  .height(Fill))
                        .padding(Padding(10, 12))
                        .width(Fill)
                        .height(Fill)
                        .style(theme::raised_card_style(p));
    return column(header_row(app, board, p), std::move(filter), std::move(table))
        .spacing(8)
        .padding(14)
        .width(Fill)
        .height(Fill);
}

}  // namespace melvora::views
