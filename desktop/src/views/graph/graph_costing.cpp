// The "Chiffrage AOM" tab: the annual budget of the offer from the audit's days, the boards of
// the working date and the five unit costs typed here.
#include "app/message/graph.hpp"
#include "app/state/graph_state.hpp"
#include "bem/costing.hpp"
#include "text/format.hpp"
#include "theme/styles.hpp"
#include "views/common/blocks.hpp"
#include "views/graph/graph_screen.hpp"

namespace melvora::views {

using namespace melvora::ui;
using app::Message;

namespace {

// The padding defaults to 14 on all sides and can be narrowed by the caller, as the title bar does
// with 8 and 12. The content is moved in, so the caller's element must not be used afterwards.
Element graph_costing_card(Element content, const theme::UiPalette& p, Padding padding = Padding(14)) {
    return container(std::move(content)).padding(padding).width(Fill).style(theme::raised_card_style(p));
}

// Kilometres, hours and unit costs are formatted here with an explicit number of decimals, while
// euro amounts go through format_euros.
std::string f(double v, int decimals) { return bem::fixed_decimals(v, decimals); }

// One input of the form. The pointers are borrowed: the three labels are literals and the text
// belongs to the app state, so an entry must not outlive the view call that built it.
struct Hypothesis {
    const char* key;
    const char* label;
    const char* placeholder;
    const std::string* text;
};

// The inputs show the raw text held by the app, not the parsed number, so a half-typed value such
// as "1." stays as typed. The placeholders are hints of this table only: none of them is handed to
// the parser, so changing one here does not change a computed cost.
Element hypotheses(const app::App& app, const theme::UiPalette& p) {
    const Hypothesis kFields[] = {
        {"comm_km", "€/km commercial", "1.45", &app.costing_comm_km},
        {"hlp_km", "€/km HLP", "1.15", &app.costing_hlp_km},
        {"driver_h", "€/h conducteur", "34.0", &app.costing_driver_h},
        {"veh_year", "Fixe €/véh./an", "24000", &app.costing_veh_year},
        {"tolls_day", "Péages & divers €/j", "0", &app.costing_tolls_day},
    };
    Row fields = row().spacing(10).width(Fill);
    for (const Hypothesis& h : kFields) {
        // The callback runs after this function has returned and the field table is gone, so it
        // captures its own copy of the key. That key tells the handler which of the costs was
        // typed, as they all share one message type.
        const std::string key = h.key;
        fields.push(column(field_label(h.label, p), text_field(h.placeholder, *h.text)
                                                        .size(13)
                                                        .padding(Padding(8, 10))
                                                        .style(theme::text_input_style(p))
                                                        .on_input([key](std::string t) {
                                                            return Message{app::CostingFieldChanged{key, std::move(t)}};
                                                        }))
                        .spacing(4)
                        .width(Fill));
    }
    return graph_costing_card(column(block_text("HYPOTHÈSES DE CHIFFRAGE (MODIFIABLES EN DIRECT)", 10, p.accent), std::move(fields))
                    .spacing(8)
                    .width(Fill),
                p);
}

// Shows the cost parts exactly as the summary holds them; nothing is added up or rounded here
// beyond what format_euros does.
Element breakdown(const bem::AnnualCostingSummary& s, const theme::UiPalette& p) {
    using text::format_euros;
    return graph_costing_card(column(block_text("DÉCOMPOSITION DU BUDGET ANNUEL (HT)", 10, p.text_faint),
                       row(pill("Km comm. : " + format_euros(s.commercial_km_cost), p.accent_soft, p.accent),
                           pill("Km HLP : " + format_euros(s.deadhead_km_cost), p.info_soft, p.info),
                           pill("Conduite/Travail : " + format_euros(s.driver_cost), p.warning_soft, p.warning),
                           pill("Parc fixe : " + format_euros(s.fixed_fleet_cost), p.surface_muted, p.text),
                           pill("Péages : " + format_euros(s.tolls_cost), p.surface_muted, p.text_muted))
                           .spacing(8))
                    .spacing(8)
                    .width(Fill),
                p);
}

// The quantities of a month are the daily averages of the summary times the days of that month.
// The budget column is asked of month_budget instead, which also needs the unit costs, so h must
// be the same hypotheses the summary was computed with.
Element monthly(const bem::AnnualCostingSummary& s, const bem::CostingHypotheses& h, const theme::UiPalette& p) {
    // Header and month rows both pass through this lambda, which keeps their columns aligned. The
    // array is taken by value because its elements are moved out into the row.
    auto cells = [](std::array<Element, 6> e) {
        // One width per cell, in the order of the cells. The fixed ones take 495 and the five gaps
        // of 8 take 40, so the month name gets what is left beyond 535.
        const Length widths[] = {FillPortion(2), Fixed(65), Fixed(105), Fixed(95), Fixed(105), Fixed(125)};
        Row r = row().spacing(8).width(Fill).align_y(Alignment::Center);
        for (std::size_t i = 0; i < 6; ++i) r.push(container(std::move(e[i])).width(widths[i]));
        return r;
    };
    Column c = column(block_text("VENTILATION MENSUELLE DE L'OFFRE ET DU BUDGET", 10, p.accent)).spacing(5).width(Fill);
    // The header has no panel style but keeps the horizontal padding of 10 used by the month rows;
    // without it the titles would be shifted from their columns.
    c.push(container(cells({block_text("Mois", 11, p.text_faint), block_text("Jours", 11, p.text_faint),
                            block_text("Km comm.", 11, p.text_faint), block_text("Km HLP", 11, p.text_faint),
                            block_text("Heures cond.", 11, p.text_faint), block_text("Budget HT", 11, p.accent)}))
               .padding(Padding(0, 10))
               .width(Fill));
    // The month counts from 0 to 11 and serves as the index for the days, the name and the budget
    // alike. A month without days still gets its row, with zero quantities.
    for (std::size_t m = 0; m < 12; ++m) {
        // The day count becomes a double for the products below: 22 days at 1250.5 km a day give
        // 27511 km.
        const double d = s.monthly_days[m];
        c.push(container(cells({block_text(std::string(bem::month_name_fr(m)), 12, p.text),
                                block_text(std::to_string(s.monthly_days[m]) + " j", 12, p.text_muted),
                                block_text(f(s.commercial_km_per_day * d, 0) + " km", 12, p.text),
                                block_text(f(s.deadhead_km_per_day * d, 0) + " km", 12, p.text_muted),
                                block_text(f(s.driver_hours_per_day * d, 1) + " h", 12, p.info),
                                block_text(text::format_euros(bem::month_budget(s, h, m)), 12, p.accent)}))
                   .padding(Padding(6, 10))
                   .width(Fill)
                   .style(theme::inset_panel_style(p)));
    }
    return graph_costing_card(std::move(c), p);
}

}  // namespace

// Parses the typed texts and recomputes the whole costing on each call, with no stored result, so
// an edited unit cost shows in every card on the next view.
Element costing_tab_view(const app::App& app, const theme::UiPalette& p) {
    const bem::CostingHypotheses h = bem::parse_costing_hypotheses(app.costing_comm_km, app.costing_hlp_km,
                                                                   app.costing_driver_h, app.costing_veh_year,
                                                                   app.costing_tolls_day);
    // The hypotheses must be parsed before this point. The same h is used again for the monthly
    // table, so the months and the annual total rest on the same unit costs.
    const bem::AnnualCostingSummary s = bem::compute_annual_costing(app.read(app.offer_audit), app.read(app.graph_screen->costing_blocks),
                                                                    app.read(app.graph_screen->costing_duties), h);
    // Both buttons carry their message unconditionally: neither loading nor export is disabled
    // here when the audit, the boards or the duties are empty.
    Element head = graph_costing_card(row(block_text("Chiffrage offre annuel AOM / DSP (" + std::to_string(app.period_year) + ")", 14,
                                       p.text),
                            horizontal_space(),
                            button(block_text("Charger 365 j + Voitures + Services", 11, p.on_accent))
                                .padding(Padding(6, 11))
                                .style(theme::primary_button_style(p))
                                .on_press(Message{app::LoadCostingData{}}),
                            action_button("file-text", "Exporter Chiffrage Excel (CSV)", Message{app::ExportCostingCsv{}},
                                          false, p))
                            .spacing(8)
                            .width(Fill)
                            .align_y(Alignment::Center),
                        p, Padding(8, 12));
    Element kpis =
        row(kpi_card("Budget annuel estimé (HT)", text::format_euros(s.total_cost),
                     "Base " + std::to_string(s.days_per_year) + " j/an couverts", p.accent, "wallet", p),
            kpi_card("Coût au km commercial", f(s.cost_per_km, 2) + " €/km",
                     "Coût horaire : " + f(s.cost_per_hour, 2) + " €/h comm.", p.info, "activity", p),
            kpi_card("Kilomètres annuels", f(s.annual_commercial_km, 0) + " km",
                     "+ " + f(s.annual_deadhead_km, 0) + " km HLP (" + f(s.commercial_km_per_day, 0) + " km/j comm.)",
                     p.warning, "map", p),
            kpi_card("Heures & Pointe (PVR)", f(s.annual_driver_hours, 0) + " h cond.",
                     std::to_string(s.peak_vehicles) + " véh. PVR · " + std::to_string(s.vehicle_blocks) + " voit. · " +
                         std::to_string(s.driver_duties) + " serv.",
                     p.accent, "bus", p))
            .spacing(10)
            .width(Fill);
    Column body = column(std::move(kpis), hypotheses(app, p), breakdown(s, p), monthly(s, h, p)).spacing(12).width(Fill);
    // The title bar is placed outside the scrollable column, so its load and export buttons stay
    // visible while the cards and the monthly table scroll.
    return column(std::move(head), scrollable_column(std::move(body), p).height(Fill)).spacing(10).width(Fill).height(Fill);
}

}  // namespace melvora::views
