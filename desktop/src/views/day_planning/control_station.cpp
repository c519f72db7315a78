/*
 * Draws the day's control screen from the loaded plan, the alerts and the replacement candidates.
 * `control_counts` goes through the plan once, and its result feeds both the figures at the top
 * and the queue of services to handle, so the two agree. Those counts hold pointers into the plan,
 * which must stay in place while the view is built. Without a plan the screen returns a
 * placeholder early, and the queue relies on that when it dereferences the plan. Buttons publish
 * messages, and the app is only read here.
 */
#include "views/day_planning/control_station.hpp"

#include <algorithm>

#include "app/message/day_planning.hpp"
#include "app/message/navigation.hpp"
#include "app/state/day_state.hpp"
#include "text/format.hpp"
#include "theme/styles.hpp"
#include "views/common/blocks.hpp"
#include "views/common/icons.hpp"
#include "views/common/write_button.hpp"

namespace melvora::views {

namespace {

using ui::Alignment;
using ui::Fill;
using ui::Shrink;
using app::Message;

/// A small button; none: it waits on its write and its label shows it.
ui::Element control_station_small_button(std::string label, std::optional<Message> m, bool primary, const UiPalette& p) {
    // Label colour and press come from the same message, so they cannot disagree: without a
    // message the label has no colour of its own and the button publishes nothing.
    const bool pressable = m.has_value();
    return ui::button(press_label(std::move(label), 11, primary ? p.on_accent : p.text, pressable))
        .on_press_maybe(std::move(m))
        .padding({5, 10, 5, 10})
        .style(primary ? theme::primary_button_style(p) : theme::secondary_button_style(p));
}

ui::Element card_of(ui::Element content, const UiPalette& p, float padding = 12) {
    return ui::container(std::move(content)).width(Fill).padding(padding).style(theme::raised_card_style(p));
}

// Shows one service without a driver and the quickest way to handle it: a direct assignment when a
// replacement is known, otherwise the way to the planning screen.
ui::Element unassigned_row(const app::App& app, const CirculationDto& c, const UiPalette& p) {
    ui::Row first = ui::row(pill("Sans conducteur", p.warning_soft, p.warning),
                            block_text(text::format_hhmm(c.start) + " · " + text::format_hhmm(c.end), 12, p.text_muted),
                            block_text(c.code, 12, p.text))
                        .spacing(8)
                        .align_y(Alignment::Center);
    ui::Element left = ui::column(std::move(first), block_text(c.label + " — " + c.from + " → " + c.to, 13, p.text))
                           .spacing(4)
                           .width(Fill);
    // Points into `control_replacements`, so it is used only while building this row. It stays
    // null both when the segment has no entry and when its list of candidates is empty.
    const ReplacementDto* s = nullptr;
    if (auto it = app.read(app.control_replacements).find(c.segmentId); it != app.read(app.control_replacements).end())
        s = suggested_replacement(it->second);
    // With a candidate, the button writes the assignment at once, without a question, and is held
    // while that write is in flight. The fallback only navigates, so it needs no `write_press` and
    // can always be pressed.
    ui::Element action =
        s ? control_station_small_button(s->volunteer ? "Affecter " + s->driver + " (volontaire)" : "Affecter " + s->driver,
                         write_press(app, app::AssignReplacement{c.segmentId, s->driverId}),
                         true, p)
          : control_station_small_button("Ouvrir au planning", Message{app::Navigate{app::Screen::DayPlanning}}, false, p);
    // The button goes under the texts when the card cannot hold both on one line.
    return card_of(ui::wrap_row(std::move(left), std::move(action)).spacing(10).line_spacing(8).align_y(Alignment::Center)
                       .wrapped_align_x(Alignment::End),
                   p, 10);
}

ui::Element conflict_row(const ConflictDto& c, const UiPalette& p) {
    // Only the exact text "Error" counts as an error; any other severity is drawn as a warning.
    const bool error = c.severity == "Error";
    const ui::Color hue = error ? p.danger : p.warning;
    return card_of(ui::row(icon("alert", 15, hue), block_text(c.message, 12, p.text).width(Fill),
                           pill(error ? "Erreur" : "Alerte", error ? p.danger_soft : p.warning_soft, hue))
                       .spacing(10)
                       .width(Fill)
                       .align_y(Alignment::Center),
                   p, 10);
}

// Needs `app.day_plan` to be set, and `counts` to come from that same plan, since its pointers are
// followed here.
ui::Element queue_panel(const app::App& app, const ControlCounts& counts, const UiPalette& p) {
    const auto& plan = *app.day_plan;
    // The title takes what the button leaves and wraps in it; the button keeps its one line.
    ui::Row header = ui::row(ui::container(section_title("File À traiter",
                                                         "Priorités du jour : remplacements rapides et conflits en direct", p))
                                 .width(Fill),
                             control_station_small_button("Ouvrir le Planning →", Message{app::Navigate{app::Screen::DayPlanning}}, false, p))
                         .width(Fill)
                         .align_y(Alignment::Center);
    // A placeholder value; both branches below replace it.
    ui::Element body = ui::column();
    // All three must be clear for the reassuring message. A missing vehicle alone is enough to
    // withhold it, even when each service has a driver.
    if (counts.without_driver.empty() && counts.without_vehicle == 0 && plan.conflicts.empty()) {
        body = ui::row(icon("check", 16, p.accent),
                       ui::column(block_text("Tout est en ordre pour cette journée", 13, p.text),
                                  block_text("Aucun service sans conducteur ni conflit détecté sur le planning.", 12,
                                             p.text_muted))
                           .spacing(2))
                   .spacing(10)
                   .align_y(Alignment::Center);
    } else {
        ui::Column rows = ui::column().spacing(8).width(Fill);
        // Services without a driver come before the conflicts and are capped at 10, the conflicts
        // at 12. With 14 such services and 3 conflicts the queue holds 13 rows, while the figure
        // at the top still says 14.
        for (std::size_t i = 0; i < counts.without_driver.size() && i < 10; ++i)
            rows.push(unassigned_row(app, *counts.without_driver[i], p));
        for (std::size_t i = 0; i < plan.conflicts.size() && i < 12; ++i) rows.push(conflict_row(plan.conflicts[i], p));
        body = scrollable_column(std::move(rows), p).height(Fill);
    }
    return ui::container(ui::column(std::move(header), std::move(body)).spacing(12).width(Fill).height(Fill))
        .width(ui::FillPortion(3))
        .height(Fill)
        .padding(14)
        .style(theme::raised_card_style(p));
}

// Navigation changes no record, so the tile publishes its message directly and is not held by any
// write.
ui::Element tile(std::string_view icon_name, std::string_view title, app::Screen screen, const UiPalette& p) {
    return ui::button(ui::row(icon(icon_name, 16, p.accent), block_text(std::string(title), 11, p.text))
                          .spacing(5)
                          .align_y(Alignment::Center))
        .on_press(Message{app::Navigate{screen}})
        .padding({8, 10, 8, 10})
        .style(theme::secondary_button_style(p));
}

std::vector<ui::Element> quick_tiles(const UiPalette& p) {
    std::vector<ui::Element> tiles;
    tiles.push_back(tile("map", "Carte réseau", app::Screen::NetworkMap, p));
    tiles.push_back(tile("chart", "Graphicage", app::Screen::Graph, p));
    tiles.push_back(tile("wrench", "Atelier", app::Screen::Workshop, p));
    tiles.push_back(tile("wallet", "Prépaie", app::Screen::Payroll, p));
    return tiles;
}

// The tiles are handed over as separate elements, because the folding row has to move single ones
// into its menu. Button and menu styles repeat those of the tiles and cards, so the "…" button
// matches its neighbours.
ui::Element quick_access(const UiPalette& p) {
    return ui::container(ui::column(block_text("ACCÈS RAPIDES", 10, p.text_faint),
                                    // Tiles keep their one-line labels; those that do not fit go into a "…" menu.
                                    ui::fold_row(quick_tiles(p), block_text("…", 13, p.text_muted))
                                        .spacing(8)
                                        .align_y(Alignment::Center)
                                        .button_padding({8, 10, 8, 10})
                                        .button_style(theme::secondary_button_style(p))
                                        .menu_style(theme::raised_card_style(p)))
                             .spacing(8)
                             .width(Fill))
        .width(Fill)
        .padding(14)
        .style(theme::raised_card_style(p));
}

ui::Element alert_row(const AlertDto& a, const UiPalette& p) {
    // The urgency and the wording are decided together in `alert_pill`; this row only maps the
    // urgency to colours.
    const AlertPill pl = alert_pill(a.daysLeft);
    // Late is red and Later is blue; Today and Soon both fall through to the warning colour. The
    // background below must follow the same order of cases, or text and pill would mismatch.
    const ui::Color fg = pl.urgency == Urgency::Late ? p.danger : pl.urgency == Urgency::Later ? p.info : p.warning;
    const ui::Color bg =
        pl.urgency == Urgency::Late ? p.danger_soft : pl.urgency == Urgency::Later ? p.info_soft : p.warning_soft;
    ui::Element left =
        ui::column(ui::wrap_row(block_text(a.subject, 12, p.text), block_text("· " + a.category, 12, p.text_faint)).spacing(5),
                   block_text(a.item + " (" + (a.due ? text::format_date_dmy(*a.due) : std::string{}) + ")", 11,
                              p.text_muted))
            .spacing(2)
            .width(Fill);
    return card_of(ui::wrap_row(std::move(left), pill(pl.label, bg, fg))
                       .spacing(8)
                       .line_spacing(6)
                       .align_y(Alignment::Center)
                       .wrapped_align_x(Alignment::End),
                   p, 10);
}

ui::Element due_dates(const app::App& app, const UiPalette& p) {
    // Kept as the content when there are no alerts, and replaced by the scrolling list otherwise.
    ui::Element list = block_text("Aucune échéance dans les 60 prochains jours.", 12, p.text_faint);
    if (!app.alerts.empty()) {
        ui::Column rows = ui::column().spacing(8).width(Fill);
        // Shows the first 20 alerts in the order the app holds them; nothing is sorted here, so
        // the most urgent ones have to come first already. The figure at the top counts them all.
        for (std::size_t i = 0; i < app.alerts.size() && i < 20; ++i) rows.push(alert_row(app.alerts[i], p));
        list = scrollable_column(std::move(rows), p).height(Fill);
    }
    return ui::container(ui::column(section_title("Échéances réglementaires & suivi",
                                                  "CT, permis, FCO, entretien, impayés et stocks", p),
                                    std::move(list))
                             .spacing(10)
                             .width(Fill)
                             .height(Fill))
        .width(Fill)
        .height(Fill)
        .padding(14)
        .style(theme::raised_card_style(p));
}

}  // namespace

// Sorts the plan's circulations into what the screen counts. Take 10 circulations: 1 cancelled, 2
// subcontracted, and 1 other with neither driver nor vehicle while the rest have both. The result
// is 9 active, 1 without driver and 1 without vehicle. The pointers refer to elements of
// `plan.circulations`, so the result must not outlive the plan or survive a change to that vector;
// do not pass a temporary.
ControlCounts control_counts(const DayPlanDto& plan) {
    ControlCounts out;
    for (const auto& c : plan.circulations) {
        // Tested first, so a cancelled service enters no count at all.
        if (c.cancelled) continue;
        out.active.push_back(&c);
        // Comes after the push to `active`: a subcontracted service counts as running, but its
        // missing driver or vehicle is not reported.
        if (c.subcontractorId) continue;
        if (!c.driverId) out.without_driver.push_back(&c);
        if (!c.vehicleId) ++out.without_vehicle;
    }
    return out;
}

// Takes the first candidate without problems, in the given order, and otherwise the first
// candidate despite its problems. With 2, 0 and 1 problems the second is chosen; with 2 and 1 the
// first, as the number of problems is not compared. The result is null only for an empty list, and
// it points into `candidates`, which must outlive it.
const ReplacementDto* suggested_replacement(const std::vector<ReplacementDto>& candidates) {
    if (candidates.empty()) return nullptr;
    auto it = std::find_if(candidates.begin(), candidates.end(), [](const ReplacementDto& r) { return r.problems.empty(); });
    return it != candidates.end() ? &*it : &candidates.front();
}

// Turns the days left into a label and an urgency: -3 gives "Dépassée (3 j)" and Late, 0 gives
// Today, 15 gives "J-15" and Soon, 16 gives "J-16" and Later.
AlertPill alert_pill(std::int32_t d) {
    // Widened to 64 bits before the sign change, because the smallest 32-bit value has no positive
    // counterpart in 32 bits and negating it would overflow.
    if (d < 0) return {"Dépassée (" + std::to_string(-static_cast<std::int64_t>(d)) + " j)", Urgency::Late};
    if (d == 0) return {"Aujourd'hui", Urgency::Today};
    return {"J-" + std::to_string(d), d <= 15 ? Urgency::Soon : Urgency::Later};
}

ui::Element control_station_screen_view(const app::App& app, const UiPalette& p) {
    // Everything below dereferences the plan, so its absence ends here, with a text that tells a
    // running load from a day not loaded yet.
    if (!app.day_plan) {
        return app.loading() ? empty_state("activity", "Chargement du poste de contrôle…",
                                         "Récupération du planning du jour et des alertes en cours.", p)
                           : empty_state("activity", "Poste de contrôle prêt",
                                         "Cliquez sur Actualiser (F5) pour charger la journée d'exploitation.", p);
    }
    const auto& plan = *app.day_plan;
    const ControlCounts counts = control_counts(plan);
    // Below 16 means 15 days or fewer, today and overdue dates included, the same limit at which
    // `alert_pill` stops saying Soon. Days left of -3, 0, 15 and 16 give 3 critical alerts.
    const auto critical = std::count_if(app.alerts.begin(), app.alerts.end(), [](const AlertDto& a) { return a.daysLeft < 16; });
    const bool no_driver = !counts.without_driver.empty();
    const bool conflicts = !plan.conflicts.empty();
    // The figures are full totals, not the capped numbers of rows drawn below. Colours follow
    // them: a count of zero turns the driver and conflict cards back to the accent colour, and the
    // alert card to the info colour.
    ui::Row kpis =
        ui::row(kpi_card("Circulations actives", std::to_string(counts.active.size()),
                         std::to_string(plan.drivers.size()) + " conducteur(s) · " + std::to_string(plan.vehicles.size()) +
                             " véhicule(s)",
                         p.accent, "calendar", p),
                kpi_card("Sans conducteur", std::to_string(counts.without_driver.size()),
                         no_driver ? "Priorité immédiate d'exploitation" : "Tous les services sont pourvus",
                         no_driver ? p.warning : p.accent, "users", p),
                kpi_card("Conflits détectés", std::to_string(plan.conflicts.size()),
                         conflicts ? "Chevauchements, absences ou validités" : "Aucune anomalie bloquante",
                         conflicts ? p.danger : p.accent, "alert", p),
                kpi_card("Échéances (60 jours)", std::to_string(app.alerts.size()),
                         std::to_string(critical) + " critique(s) sous 15 jours", critical > 0 ? p.danger : p.info,
                         "clipboard", p))
            .spacing(12)
            .width(Fill);
    // Takes 2 parts of the width against the queue's 3. The shortcuts keep their own height, and
    // the due dates fill what is left under them.
    ui::Element right = ui::column(quick_access(p), due_dates(app, p)).spacing(12).width(ui::FillPortion(2)).height(Fill);
    return ui::column(std::move(kpis), ui::row(queue_panel(app, counts, p), std::move(right)).spacing(12).width(Fill).height(Fill))
        .spacing(14)
        .padding(16)
        .width(Fill)
        .height(Fill);
}

}  // namespace melvora::views
