// The "Journées véhicules" screen and its block panel.
#include "views/blocks/blocks_screen.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/message/confirmation.hpp"
#include "app/message/blocks.hpp"
#include "app/message/results.hpp"
#include "app/state/blocks_state.hpp"
#include "app/tasks/block_tasks.hpp"
#include "text/format.hpp"
#include "theme/styles.hpp"
#include "views/blocks/boards.hpp"
#include "views/blocks/screen_parts.hpp"
#include "views/common/write_button.hpp"
#include "views/chrome/master_list.hpp"
#include "views/common/blocks.hpp"
#include "views/common/icons.hpp"

namespace melvora::views {

namespace {

using app::Message;
using ui::Alignment;
using ui::Fill;

// Formats with a fixed number of digits after the point, rounded by printf: decimals(12.34, 1)
// gives "12.3" and decimals(12.34, 0) gives "12". snprintf never writes past the 48 bytes; a
// longer number would be cut.
std::string decimals(double v, int digits) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return buf;
}

// Looks the selected id up again in the current board on each call. The result is null when
// nothing is selected, when no board is loaded, or when the id is not among the board's blocks.
// The pointer leads into the board's own list, so it must not be kept once that list changes.
const VehicleBlockDto* selected_block(const app::App& app) {
    if (!app.selected_block || !app.block_board) return nullptr;
    for (const auto& b : app.block_board->blocks)
        if (b.id == *app.selected_block) return &b;
    return nullptr;
}

// Builds the three cards at the top. The block and trip counts come straight from the list sizes,
// while the kilometres are summed here over all blocks of the board, so an empty board shows 0 km.
ui::Element blocks_key_figures(const BlockBoardDto& board, const UiPalette& p) {
    double comm = 0, dead = 0;
    for (const auto& b : board.blocks) {
        comm += b.commercialKm;
        dead += b.deadheadKm;
    }
    // This one flag drives both the caption and the colour of the second card, so the warning
    // colour and the call to act appear together and vanish together when the last trip is placed.
    const bool left = !board.unassigned.empty();
    return ui::row(kpi_card("Journées véhicules", std::to_string(board.blocks.size()),
                            "Minimum théorique : " + std::to_string(board.peakVehicles) + " véh.", p.accent, "bus", p),
                   kpi_card("Courses à ranger", std::to_string(board.unassigned.size()),
                            left ? "Lancez l'enchaînement ou affectez manuellement" : "Toutes les courses sont enchaînées",
                            left ? p.warning : p.accent, "route", p),
                   kpi_card("Km commerciaux", decimals(comm + 0.0, 0) + " km", "Haut-le-pied : " + decimals(dead + 0.0, 1) + " km",
                            p.info, "map", p))
        .spacing(12)
        .width(Fill);
}

// Offers two actions for each service pattern active on the board's date: an optimisation that
// asks first, and a scenario comparison. The row scrolls sideways because its length depends on
// the number of active patterns.
ui::Element regimes_row(const app::App& app, const BlockBoardDto& board, const UiPalette& p) {
    ui::Row r = ui::row(block_text("RÉGIMES ACTIFS :", 10, p.text_faint)).spacing(6).align_y(Alignment::Center);
    bool any = false;
    for (const auto& pat : board.patterns) {
        if (!pat.activeOnDate) continue;
        any = true;
        const std::string label = app::regime_label(pat);
        // The same command is handed to confirm_press and wrapped inside the question, so what the
        // user confirms is what the button stands for. Change the strategy or the pattern here and
        // both uses follow.
        const app::GenerateVehicleBlocks run{"Balanced", pat.id};
        r.push(text_button("Optimiser « " + label + " »", 11,
                           confirm_press(app, run,
                                         Message{app::AskConfirm{app::confirm_action(
                                             "Lancer le voiturage automatique pour « " + label + " » ?",
                                             "Cette action recalcule l'enchaînement des courses et reconstruit les "
                                             "journées véhicules de ce régime.",
                                             "Lancer l'optimisation", Message{run})}}),
                           theme::primary_button_style(p), p.on_accent, {6, 10, 6, 10}));
        // Comparing goes out as a plain message without a question, unlike the optimisation beside
        // it, which rebuilds the vehicle days of the pattern.
        r.push(text_button("Scénarios", 11, Message{app::CompareBlockScenarios{pat.id}}, theme::secondary_button_style(p),
                           p.text, {6, 9, 6, 9}));
    }
    // The flag is set only past the date test, so this text also appears when the board has
    // patterns but none of them runs on the date.
    if (!any) r.push(block_text("Aucun régime actif à cette date.", 11, p.text_faint));
    return scrollable_row(std::move(r), p);
}

// Lays out the line filter and the board-wide actions on the left, then the zoom, the new block's
// code and its button on the right. The matrix and GTFS actions ask for confirmation because they
// recompute or recreate existing data.
ui::Element tools_row(const app::App& app, const UiPalette& p) {
    std::vector<std::string> labels{"Toutes les lignes"};
    std::vector<Uuid> ids;
    // Entry 0 is "Toutes les lignes". It stays shown when no filter is set and also when the
    // filter's id matches no line in the list.
    std::optional<std::size_t> shown = 0;
    for (const auto& l : app.lines) {
        // The size is read before the label is added, so it equals the index this label is about
        // to get. For the third line, labels already holds 3 entries, shown becomes 3, and its id
        // lands at ids[2]. Moving this test below the push would select the next entry.
        if (app.block_line_filter && l.id == *app.block_line_filter) shown = labels.size();
        labels.push_back(line_label(l));
        ids.push_back(l.id);
    }
    // The callback takes its own copy of ids, because the local vector is gone by the time the
    // user picks an entry.
    ui::Element filter = ui::PickList(std::move(labels), shown,
                                      [ids](std::size_t i) -> ui::AnyMessage {
                                          // An empty id means no filter. It is what entry 0 sends,
                                          // and also what an index beyond the list would send.
                                          std::optional<Uuid> id;
                                          // Labels run one ahead of ids because of the leading
                                          // "all" entry, so entry 1 maps to ids[0]. Testing i > 0
                                          // first keeps i - 1 from wrapping around, since the
                                          // index is unsigned.
                                          if (i > 0 && i - 1 < ids.size()) id = ids[i - 1];
                                          return Message{app::SelectBlockLineFilter{id}};
                                      })
                             .text_size(11)
                             .padding({5, 8, 5, 8})
                             .width(190)
                             .style(theme::pick_list_style(p));
    // The order of the pushes is also the order of importance: tools fold away from the end, so
    // the line filter, pushed first, is the last to leave the row.
    std::vector<ui::Element> tools;
    tools.push_back(std::move(filter));
    tools.push_back(text_button("Matrice HLP", 11,
                                confirm_press(app, app::ComputeRoadMatrix{false},
                                              Message{app::AskConfirm{app::confirm_action(
                                                  "Recalculer la matrice routière des haut-le-pied (HLP) ?",
                                                  "Les distances et temps de trajets à vide entre terminus et dépôts "
                                                  "seront recalculés pour tout le réseau.",
                                                  "Calculer la matrice HLP", Message{app::ComputeRoadMatrix{false}})}}),
                                theme::secondary_button_style(p), p.text, {6, 9, 6, 9}));
    tools.push_back(text_button("Reprendre GTFS", 11,
                                confirm_press(app, app::BlocksFromImport{},
                                              Message{app::AskConfirm{app::confirm_action(
                                                  "Reconstruire les voitures depuis les block_id GTFS ?",
                                                  "Les journées véhicules seront recréées à partir des identifiants de "
                                                  "voitures issus de l'import GTFS.",
                                                  "Reprendre depuis GTFS", Message{app::BlocksFromImport{}})}}),
                                theme::secondary_button_style(p), p.text, {6, 9, 6, 9}));
    // The battery tool exists only when the fleet has a suitable vehicle, and it checks the blocks
    // against that one vehicle, whose fleet number is put in the label.
    if (const Vehicle* v = battery_vehicle(app.vehicles)) {
        // The button looks pressed while the vehicle recorded for the energy check is this one.
        // Pressing it sends the same message in either state.
        const bool on = app.energy_vehicle_id == v->id;
        tools.push_back(text_button("Batterie (" + v->fleetNumber + ")", 11, Message{app::CheckBlockEnergy{v->id}},
                                    theme::toggle_button_style(p, on), on ? p.accent : p.text, {6, 9, 6, 9}));
    }
    // The tools that do not fit go, last first, into a "…" menu; the zoom and the new block's code
    // and button on the right keep their room.
    constexpr float kRightPart = 330;
    // The folding part must leave at least the room taken by the controls pushed after it.
    // Widening the code field or adding a button on the right means raising kRightPart too.
    ui::Row r = ui::row(ui::fold_row(std::move(tools), block_text("…", 13, p.text_muted))
                            .spacing(6)
                            .align_y(Alignment::Center)
                            .leave(kRightPart)
                            .button_padding({5, 9, 5, 9})
                            .button_style(theme::secondary_button_style(p))
                            .menu_style(theme::raised_card_style(p)))
                    .spacing(6)
                    .align_y(Alignment::Center)
                    .width(Fill);
    r.push(ui::horizontal_space());
    // The two zoom factors are reciprocal, 1.25 × 0.8 = 1, so as factors one step in and one step
    // out cancel each other. Change them as a pair.
    r.push(zoom_buttons(Message{app::BlockBoardZoom{1.25f}}, Message{app::BlockBoardZoom{0.8f}},
                        Message{app::BlockBoardResetView{}}, p));
    // The field shows the code held in the app state, and each edit is sent back as a message.
    // CreateVehicleBlock carries no code itself, whether it comes from Enter or from the button.
    r.push(text_field("Code voiture…", app.read(app.new_block_code))
               .size(11)
               .width(108)
               .padding({5, 8, 5, 8})
               .on_input([](std::string s) { return Message{app::NewBlockCodeChanged{std::move(s)}}; })
               .on_submit(Message{app::CreateVehicleBlock{}})
               .style(theme::text_input_style(p)));
    r.push(text_button("+ Voiture", 11, write_press(app, app::CreateVehicleBlock{}),
                       theme::secondary_button_style(p), p.text,
                       {6, 10, 6, 10}));
    return r;
}

// Sums up the energy check in one strip: the vehicle with its range, how many blocks it can cover,
// and how many fall short with the reserve that was applied.
ui::Element battery_summary(const EnergyBoardDto& e, const UiPalette& p) {
    std::size_t holding = 0;
    for (const auto& b : e.blocks) holding += b.holds ? 1 : 0;
    // This cannot go below zero, because holding counts a subset of the same list. With 12 blocks
    // of which 9 hold, it gives 3. An empty list gives 0 and so takes the branch without a
    // shortage.
    const std::size_t short_count = e.blocks.size() - holding;
    ui::Row r = ui::row(pill("Batterie " + e.vehicle + " (autonomie " + decimals(e.rangeKm, 0) + " km)", p.info_soft, p.info),
                        pill(std::to_string(holding) + " voiture(s) tiennent", p.accent_soft, p.accent))
                    .spacing(8)
                    .align_y(Alignment::Center);
    if (short_count > 0)
        r.push(pill(std::to_string(short_count) + " sous réserve (" + decimals(e.reservePercent, 0) + " %)", p.danger_soft,
                    p.danger));
    else
        r.push(pill("Aucune rupture de charge", p.surface_muted, p.text_muted));
    return ui::container(std::move(r)).width(Fill).padding({6, 12, 6, 12}).style(theme::inset_panel_style(p));
}

// Shows one card per compared scenario with its vehicle count, empty running and average layover.
// The figures are always shown; the button to apply a scenario depends on the pattern the
// comparison was made for.
ui::Element scenario_cards(const app::App& app, const BlockCompareResultDto& cmp, const UiPalette& p) {
    const auto& regime = app.blocks_screen->block_scenarios_regime;
    // A comparison can still be on screen while the board lists other patterns. Applying is
    // offered only if the compared pattern is among those of the current board; otherwise the
    // cards are for reading only.
    const bool known = regime && app.block_board &&
                       std::any_of(app.block_board->patterns.begin(), app.block_board->patterns.end(),
                                   [&](const ServicePatternDto& s) { return s.id == *regime; });
    ui::Row r = ui::row().spacing(8);
    for (const auto& s : cmp.scenarios) {
        ui::Column c = ui::column(ui::row(block_text(s.label, 13, p.accent), pill(std::to_string(s.blocks) + " voit.", p.info_soft, p.info))
                                      .spacing(6)
                                      .align_y(Alignment::Center),
                                  block_text(s.highlight, 11, p.text_muted),
                                  block_text("HLP " + decimals(s.deadheadKm, 1) + " km (" + std::to_string(s.deadheadMinutes) +
                                                 " min) · Battement moy. " + std::to_string(s.averageLayoverMinutes) + " min",
                                             11, p.text))
                           .spacing(4);
        if (known) {
            // The scenario's strategy goes through block_scenario_strategy before it enters the
            // command, so the text in the result is not passed on as it is. The command is the
            // same type the optimisation button uses, aimed at the compared pattern.
            const app::GenerateVehicleBlocks run{app::block_scenario_strategy(s.strategy), *regime};
            c.push(text_button("Appliquer", 11,
                               confirm_press(app, run,
                                             Message{app::AskConfirm{app::confirm_action(
                                                 "Appliquer le scénario « " + s.label + " » ?",
                                                 "Les journées véhicules actuelles du régime seront remplacées par ce "
                                                 "scénario.",
                                                 "Appliquer le scénario", Message{run})}}),
                               theme::secondary_button_style(p), p.text, {5, 10, 5, 10}));
        }
        r.push(ui::container(std::move(c)).padding(10).style(theme::inset_panel_style(p)));
    }
    return scrollable_row(std::move(r), p);
}

// The block panel.

ui::Element block_form(const app::App& app, const BlockBoardDto& board, const UiPalette& p) {
    // Builds the edit form of the selected block. Its values come from the block_form fields of
    // the app state, not from the block, so unsaved edits survive a redraw. Both lists start with
    // a "none" entry, and their ids therefore sit one place behind the labels.
    std::vector<std::string> depot_labels{"— Aucun dépôt —"};
    std::vector<Uuid> depot_ids;
    std::optional<std::size_t> depot_shown = 0;
    for (const auto& d : board.depots) {
        // As in the line filter, the size before the push is the coming label's index. A depot id
        // that is not on this board leaves "Aucun dépôt" shown.
        if (app.block_form_depot && d.id == *app.block_form_depot) depot_shown = depot_labels.size();
        depot_labels.push_back(d.name);
        depot_ids.push_back(d.id);
    }
    std::vector<std::string> cat_labels{"— Toutes catégories —"};
    std::vector<Uuid> cat_ids;
    std::optional<std::size_t> cat_shown = 0;
    for (const auto& c : app.vehicle_categories) {
        if (app.block_form_category && c.id == *app.block_form_category) cat_shown = cat_labels.size();
        // A category without a seat count is listed as "0 pl." rather than left out, which keeps
        // the labels and ids in step.
        cat_labels.push_back(c.name + " (" + std::to_string(c.seats.value_or(0)) + " pl.)");
        cat_ids.push_back(c.id);
    }
    // Both drop-downs share this builder so that they map an index to an id in the same way; the
    // depot flag only chooses which message is sent. The ids are moved into the callback, which
    // has to outlive this function.
    auto pick = [&](std::vector<std::string> labels, std::optional<std::size_t> shown, std::vector<Uuid> ids, bool depot) {
        return ui::PickList(std::move(labels), shown,
                            [ids = std::move(ids), depot](std::size_t i) -> ui::AnyMessage {
                                std::optional<Uuid> id;
                                // Entry 0 leaves the id empty, which clears the depot or category.
                                // Entry 2 gives ids[1].
                                if (i > 0 && i - 1 < ids.size()) id = ids[i - 1];
                                if (depot) return Message{app::SelectBlockDepot{id}};
                                return Message{app::SelectBlockCategory{id}};
                            })
            .text_size(11)
            .padding({6, 8, 6, 8})
            .width(Fill)
            .style(theme::pick_list_style(p));
    };
    // Each edit sends the field's key, "code" or "notes", with the new text. The save button sends
    // only the selected block's id, so the values to store have to be in the app state by then.
    ui::Column col =
        ui::column(block_text("FICHE JOURNÉE VÉHICULE", 10, p.accent),
                   ui::column(field_label("Code voiture", p),
                              text_field("V01", app.block_form_code)
                                  .size(13)
                                  .padding({8, 10, 8, 10})
                                  .on_input([](std::string s) { return Message{app::VehicleBlockFieldChanged{"code", std::move(s)}}; })
                                  .style(theme::text_input_style(p)))
                       .spacing(4)
                       .width(Fill),
                   ui::row(ui::column(block_text("Dépôt", 11, p.text_muted), pick(depot_labels, depot_shown, depot_ids, true))
                               .spacing(4)
                               .width(Fill),
                           ui::column(block_text("Catégorie / Gabarit", 11, p.text_muted),
                                      pick(cat_labels, cat_shown, cat_ids, false))
                               .spacing(4)
                               .width(Fill))
                       .spacing(6)
                       .width(Fill),
                   ui::column(field_label("Notes", p),
                              text_field("Car 55 pl. · PMR · recharge midi…", app.block_form_notes)
                                  .size(13)
                                  .padding({8, 10, 8, 10})
                                  .on_input([](std::string s) { return Message{app::VehicleBlockFieldChanged{"notes", std::move(s)}}; })
                                  .style(theme::text_input_style(p)))
                       .spacing(4)
                       .width(Fill),
                   text_button("Enregistrer la voiture", 11, write_press(app, app::SaveVehicleBlock{app.selected_block}),
                               theme::primary_button_style(p),
                               p.on_accent, {6, 10, 6, 10}))
            .spacing(6)
            .width(Fill);
    return ui::container(std::move(col)).padding(10).width(Fill).style(theme::inset_panel_style(p));
}

// Lists the block's trips in their stored order, with a line between each two neighbours for the
// empty run and the layover. "Retirer" sends AssignTripToBlock without a block, the reverse of the
// "+" button in the list of unplaced trips.
ui::Element trip_chain(const app::App& app, const VehicleBlockDto& b, const UiPalette& p) {
    ui::Column col = ui::column().spacing(5).width(Fill);
    col.push(block_text("ENCHAÎNEMENT DES COURSES (" + std::to_string(b.trips.size()) + ")", 10, p.text_faint));
    for (std::size_t k = 0; k < b.trips.size(); ++k) {
        const BlockTripDto& t = b.trips[k];
        ui::Row row = ui::row(line_badge(t.line, t.lineColor, p),
                              ui::column(block_text(t.code + " · " + text::format_hhmm(t.start) + " – " + text::format_hhmm(t.end),
                                                    11, p.text),
                                         block_text(t.fromStop + " → " + t.toStop, 10, p.text_faint))
                                  .spacing(1)
                                  .width(Fill),
                              text_button("Retirer", 10, write_press(app, app::AssignTripToBlock{t.id, std::nullopt}),
                                          theme::ghost_button_style(p), p.text_muted, {3, 7, 3, 7}))
                          .spacing(6)
                          .align_y(Alignment::Center);
        col.push(ui::container(std::move(row)).width(Fill).padding({6, 8, 6, 8}).style(theme::inset_panel_style(p)));
        // Links exist only between trips, so the last trip has none after it: 4 trips give 3 link
        // lines.
        if (k + 1 == b.trips.size()) break;
        // Link k joins trip k to trip k + 1. The list may be shorter than the trips require; a
        // missing link then shows zero times and no issue, and the depot button stays usable.
        const BlockLinkDto* link = k < b.links.size() ? &b.links[k] : nullptr;
        const bool forced = forced_return_after(b, k);
        const bool issue = link && link->issue;
        // An issue outranks a forced return. A link with both is drawn in the danger colour and
        // still gets its "Dépôt actif" button below.
        const ui::Color c = issue ? p.danger : forced ? p.warning : p.text_faint;
        ui::Row lr = ui::row(block_text("↳ HLP " + text::format_duration_hm(link ? link->deadhead : 0) + " · Batt. " +
                                            text::format_duration_hm(link ? link->layover : 0),
                                        10, c))
                         .spacing(5)
                         .align_y(Alignment::Center);
        if (issue) lr.push(pill(link_issue_label(*link->issue), p.danger_soft, p.danger));
        lr.push(ui::horizontal_space());
        // The label tells the present state while the message asks for the opposite: an active
        // return sends false, an inactive one sends true. The return is tied to the trip before
        // the gap, hence t.id and not the next trip's id.
        if (forced)
            lr.push(text_button("⚑ Dépôt actif", 9, write_press(app, app::ToggleForcedDepotReturn{false, b.id, t.id}),
                                theme::danger_button_style(p), p.danger, {3, 6, 3, 6}));
        else
            lr.push(text_button("⚑ Retour dépôt", 9, write_press(app, app::ToggleForcedDepotReturn{true, b.id, t.id}),
                                theme::secondary_button_style(p), p.text, {3, 6, 3, 6}));
        col.push(ui::container(std::move(lr)).width(Fill).padding({1, 6, 1, 6}));
    }
    return col;
}

// Lists the trips no vehicle covers, each with a button that adds it to the open block. The row
// callbacks hold plain pointers to the app and to the board's list, so both must stay in place
// while the element lives; the block's id, its code and the palette are copied. Rows are keyed by
// trip id, not by position, so a row keeps its identity when trips above it leave.
ui::Element unassigned_list(const app::App& app, const VehicleBlockDto& b, const BlockBoardDto& board, const UiPalette& p) {
    ui::Column col = ui::column().spacing(4).width(Fill);
    col.push(block_text("COURSES À RANGER (" + std::to_string(board.unassigned.size()) + ")", 10, p.warning));
    // A board may leave thousands of trips: only the rows near the view are built.
    col.push(ui::lazy_list(board.unassigned.size(), std::nullopt,
                           [trips = &board.unassigned](std::size_t i) { return ui::RowKey((*trips)[i].id.bytes); },
                           [state = &app, trips = &board.unassigned, block = b.id, code = b.code, p](std::size_t i) {
                 const BlockTripDto& t = (*trips)[i];
                 return ui::Element(
                     ui::row(ui::column(block_text(t.line + " · " + t.code + " (" + text::format_hhmm(t.start) + " – " +
                                                       text::format_hhmm(t.end) + ")",
                                                   11, p.text),
                                        block_text(t.fromStop + " → " + t.toStop, 10, p.text_faint))
                                 .spacing(1)
                                 .width(Fill),
                             text_button("+ " + code, 10, write_press(*state, app::AssignTripToBlock{t.id, block}),
                                         theme::secondary_button_style(p), p.text, {3, 8, 3, 8}))
                         .spacing(4)
                         .align_y(Alignment::Center));
             })
                 .spacing(4)
                 .width(Fill));
    return col;
}

// Assembles the side panel from top to bottom: title and delete button, time pills, battery
// result, distances, edit form, trip chain and unplaced trips. Closing it sends an empty
// selection, after which selected_block finds nothing and the panel is no longer built.
ui::Element block_panel(const app::App& app, const BlockBoardDto& board, const VehicleBlockDto& b, const UiPalette& p) {
    ui::Column col = ui::column().spacing(8).width(Fill);
    col.push(ui::row(ui::column(block_text("Voiture " + b.code, 15, p.text),
                                block_text(text::format_hhmm(b.start) + " – " + text::format_hhmm(b.end) + "  ·  " +
                                               std::to_string(b.trips.size()) + " courses",
                                           11, p.text_muted))
                         .spacing(2)
                         .width(Fill),
                     text_button("Suppr.", 10,
                                 confirm_press(app, app::DeleteVehicleBlock{b.id},
                                               Message{app::AskConfirm{app::confirm_delete(
                                                   "Supprimer la journée véhicule " + b.code + " ?",
                                                   "Les courses de cette voiture repasseront en « Courses à ranger ».",
                                                   Message{app::DeleteVehicleBlock{b.id}})}}),
                                 theme::danger_button_style(p), p.danger, {4, 8, 4, 8}),
                     stepper(app::PanelId::BlocksRight, Message{app::SelectVehicleBlock{std::nullopt}}, p))
                 .spacing(5)
                 .align_y(Alignment::Center));
    col.push(ui::row(pill("Comm. " + text::format_duration_hm(b.commercialSeconds), p.accent_soft, p.accent),
                     pill("HLP " + text::format_duration_hm(b.deadheadSeconds), p.info_soft, p.info))
                 .spacing(6));
    // The battery pill needs an energy check that has been run and that contains this block.
    // Without either, nothing is shown, so a missing pill does not mean the battery holds.
    if (app.read(app.energy_board)) {
        for (const auto& e : app.read(app.energy_board)->blocks) {
            if (e.blockId != b.id) continue;
            col.push(pill("Fin " + decimals(e.endPercent, 0) + " % · Min " + decimals(e.lowestPercent, 0) + " % (" +
                              e.lowestPlace + ")",
                          e.holds ? p.accent_soft : p.danger_soft, e.holds ? p.accent : p.danger));
            // One result per block is enough, so the first match ends the search.
            break;
        }
    }
    col.push(block_text(decimals(b.commercialKm, 1) + " km comm. · " + decimals(b.deadheadKm, 1) + " km HLP · Dépôt : " +
                            b.depotName.value_or("—"),
                        11, p.text_muted));
    ui::Column card = ui::column(block_form(app, board, p), trip_chain(app, b, p)).spacing(5).width(Fill);
    // With nothing left to place, the whole section is dropped instead of showing a heading with a
    // zero.
    if (!board.unassigned.empty()) card.push(unassigned_list(app, b, board, p));
    col.push(std::move(card));
    // The column scrolls inside the full height because the chain grows with the number of trips.
    // The width is the user's stored setting, passed through side_panel_width before use.
    return ui::container(scrollable_column(std::move(col), p).height(Fill))
        .width(side_panel_width(app.settings.blocksRightWidth, app::PanelId::BlocksRight))
        .height(Fill)
        .padding(14)
        .style(theme::raised_card_style(p));
}

}  // namespace

std::string line_label(const LineDto& l) {
    // An empty long name counts as missing, so the label never ends in a dash with nothing after
    // it.
    if (l.longName && !l.longName->empty()) return l.shortName + " — " + *l.longName;
    return l.shortName;
}

// List order decides which vehicle is used when several qualify. The energy text must be exactly
// "Electric"; otherwise a capacity above zero is needed, so a stored 0 does not count. The pointer
// leads into the given vector, so do not pass a temporary.
const Vehicle* battery_vehicle(const std::vector<Vehicle>& vehicles) {
    for (const auto& v : vehicles)
        if (v.energy == "Electric" || (v.batteryKwh && *v.batteryKwh > 0)) return &v;
    return nullptr;
}

// A code without a label here comes back unchanged, so an issue of a new kind still shows up in
// the trip chain.
std::string link_issue_label(const std::string& code) {
    if (code == "Overlap") return "Chevauch.";
    if (code == "ShortLayover") return "Batt. court";
    if (code == "DeadheadTooLong") return "HLP long";
    if (code == "LayoverTooLongAtStop") return "Stationn. long";
    return code;
}

float side_panel_width(float stored, app::PanelId panel) {
    const auto& b = app::panel_bounds(panel);
    // NaN must be caught before the clamp: every comparison with NaN is false, so std::clamp would
    // hand it back as the width. The panel's default is used instead.
    if (std::isnan(stored)) return static_cast<float>(b.default_width);
    // With bounds of 200 and 500, for example, a stored 150 gives 200 and a stored 900 gives 500.
    // The clamp needs min to be no larger than max.
    return std::clamp(stored, static_cast<float>(b.min), static_cast<float>(b.max));
}

// Entry point of the screen: it gathers the parts built above into a BoardScreen and lets
// board_screen lay them out. It only reads the app state; changes leave as messages from the
// controls.
ui::Element vehicle_blocks_screen_view(const app::App& app, const UiPalette& p) {
    // Everything below dereferences the board, so this return has to stay first.
    if (!app.block_board)
        return board_missing(app, "bus", "Journées véhicules (voiturage)",
                             "Sélectionnez un réseau dans la barre du haut pour afficher les journées véhicules.", p);
    const BlockBoardDto& board = *app.block_board;
    // The values are given by position, so their order must follow the BoardScreen fields. The
    // cards start empty and the panel unset; the lines below fill them in when there is something
    // to show.
    BoardScreen screen{blocks_key_figures(board, p), regimes_row(app, board, p), tools_row(app, p), {},
                       time_board(board.blocks, app.block_view_start, app.block_view_end, app.selected_block, p),
                       app::PanelId::BlocksRight, std::nullopt};
    // Cards appear in the order they are pushed: the battery summary first, then the scenarios. An
    // empty comparison adds no card, which avoids a blank strip.
    if (const auto& energy = app.read(app.energy_board)) screen.cards.push_back(battery_summary(*energy, p));
    if (const auto& scenarios = app.read(app.block_scenarios); scenarios && !scenarios->scenarios.empty())
        screen.cards.push_back(scenario_cards(app, *scenarios, p));
    if (const VehicleBlockDto* b = selected_block(app)) screen.panel = block_panel(app, board, *b, p);
    return board_screen(std::move(screen), p);
}

}  // namespace melvora::views
