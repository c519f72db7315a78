// "Réalisé": the realised start and end of each planned service of the day, with a reason.
#include "views/day_planning/day_tabs.hpp"

#include "app/chrome/form_fields.hpp"
#include "app/message/day_planning.hpp"
#include "app/state/day_state.hpp"
#include "text/format.hpp"
#include "theme/styles.hpp"
#include "views/common/blocks.hpp"
#include "views/common/write_button.hpp"

namespace melvora::views {

// The planned work is printed next to the planned hours because it comes from its own field; it is
// not computed here as end minus start.
std::string actual_service_line(const ActualRowDto& row) {
    return row.code + " · " + row.label + " (prévu " + text::format_hhmm(row.plannedStart) + "–" +
           text::format_hhmm(row.plannedEnd) + ", " + text::format_duration_hm(row.plannedWork) + ")";
}

// Picks the texts of a row's three inputs from one source. An entry in `actual_edits` replaces the
// saved values as a whole, so it has to hold all three fields and not just the one that was typed
// in; an emptied field then stays empty. Without an entry, each missing saved value becomes an
// empty string.
app::ActualEdit actual_shown(const app::App& app, const ActualRowDto& row) {
    if (auto it = app.read(app.actual_edits).find(row.itemId); it != app.read(app.actual_edits).end()) return it->second;
    return {row.actualStart ? text::format_hhmm(*row.actualStart) : std::string{},
            row.actualEnd ? text::format_hhmm(*row.actualEnd) : std::string{}, row.reason.value_or("")};
}

// Inputs publish the field name and the item's id with the typed text, while the save message
// carries only the date. The edited texts therefore reach the state through the field messages
// before a save.
ui::Element actuals_tab_view(const app::App& app, const UiPalette& p) {
    // Returning here also leaves out the save button on a day without rows.
    if (app.actual_rows.empty())
        return empty_state("clipboard", "Aucun service prévu ce jour",
                           "Les heures réalisées des conducteurs apparaîtront ici pour la prépaie.", p);
    ui::Element header = ui::row(block_text("Saisie du réalisé du jour (repris en prépaie et compteurs)", 13, p.text_muted),
                                 ui::horizontal_space(),
                                 tab_button("Enregistrer le réalisé", 12,
                                            write_press(app, app::SaveActuals{app.selected_date->to_string()}),
                                            theme::primary_button_style(p), p.on_accent, {7, 14, 7, 14}))
                             .width(ui::Fill)
                             .align_y(ui::Alignment::Center);
    // Both callbacks get an index and read `actual_rows` through the captured pointer, so the app
    // must outlive the list and the row count must still match. The key comes from the item's id,
    // so a row is recognised by its service and not by its position. The palette is captured by
    // value.
    ui::Element rows = ui::lazy_list(app.actual_rows.size(), std::nullopt,
                                       [a = &app](std::size_t i) { return ui::RowKey(a->actual_rows[i].itemId.bytes); },
                                       [a = &app, p](std::size_t i) {
        const app::App& app = *a;
        const auto& r = app.actual_rows[i];
        const ui::Padding pad{6, 8, 6, 8};
        // Looked up once per row, so the three inputs agree.
        const app::ActualEdit shown = actual_shown(app, r);
        return tab_panel(
            ui::row(ui::column(block_text(r.driver, 13, p.text), block_text(actual_service_line(r), 11, p.text_muted))
                        .spacing(2)
                        .width(ui::FillPortion(4)),
                    tab_input("HH:MM", shown.start, 12, pad, p)
                        .width(76)
                        .on_input(app::actual_field("start", r.itemId)),
                    tab_input("HH:MM", shown.end, 12, pad, p)
                        .width(76)
                        .on_input(app::actual_field("end", r.itemId)),
                    tab_input("Motif (retard, panne…)", shown.reason, 12, pad, p)
                        .width(ui::FillPortion(3))
                        .on_input(app::actual_field("reason", r.itemId)))
                .spacing(8)
                .width(ui::Fill)
                .align_y(ui::Alignment::Center),
            p, {9, 12, 9, 12});
    }).spacing(6).width(ui::Fill);
    return ui::column(std::move(header), tab_card(scrollable_column(std::move(rows), p).height(ui::Fill), p).height(ui::Fill))
        .spacing(10)
        .width(ui::Fill)
        .height(ui::Fill);
}

}  // namespace melvora::views
