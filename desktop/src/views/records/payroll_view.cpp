/*
 * Builds the payroll screen: a bar with tabs and month arrows above one of three views, namely a
 * pay table used for both the month and the year, an editable table of leave balances, or a form
 * of allowance rules. Each view first checks that its data is loaded and otherwise shows a
 * placeholder inviting a refresh. Typed text lives in the app's edit state, apart from the loaded
 * figures, until a confirmed save message is sent. Table headers and rows are built separately, so
 * their column widths must be kept equal by hand.
 */
#include "views/records/payroll_view.hpp"

#include <cstdio>
#include <utility>

#include "app/chrome/form_fields.hpp"
#include "app/message/confirmation.hpp"
#include "app/message/navigation.hpp"
#include "app/message/payroll.hpp"
#include "app/message/results.hpp"
#include "app/update/form_text.hpp"
#include "text/format.hpp"
#include "theme/styles.hpp"
#include "views/common/blocks.hpp"
#include "views/records/invoices_view.hpp"
#include "views/records/record_form.hpp"

namespace melvora::views {

using namespace melvora::ui;
using app::Message;

namespace {

// Rounds to one decimal, so 7.46 gives "7.5". snprintf never writes past the buffer and always
// ends the text, so an extremely large value is cut short rather than overrunning it.
std::string payroll_one_decimal(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// The fixed width is what aligns a value with its header, so it must equal the width given for the
// same column in table_header_row.
Element cell(std::string s, float width, float size, Color c) {
    return container(ui::text(std::move(s)).size(size).line_height(1.3f).color(c)).width(Fixed(width));
}

// The horizontal padding passed in by both tables is 12 a side, which is the 24 counted in
// table_min_width; change the two together.
Element row_card(Element content, Padding padding, const theme::UiPalette& p) {
    return container(std::move(content)).padding(padding).width(Fill).style(theme::inset_panel_style(p));
}

// The tab is highlighted when it equals the current one, but it still sends its message when
// pressed again.
Element payroll_tab_button(std::string_view label, app::PayrollTab tab, app::PayrollTab current, const theme::UiPalette& p) {
    return button(ui::text(std::string(label)).size(12).line_height(1.3f))
        .padding(Padding(6, 12))
        .style(theme::toggle_button_style(p, tab == current))
        .on_press(Message{app::SelectPayrollTab{tab}});
}

// The narrowest a pay table may be: the driver's column keeps room for a name beside the fixed
// columns (their widths and the gaps after the first column), the row cards' padding and the bar.
float table_min_width(float fixed_columns, int gaps) { return 170 + fixed_columns + 10.0f * gaps + 24 + 12; }

// Shows one row per driver, with two editable fields, entitlement and carry-over, beside read-only
// counters. Edits are looked up by driver id, so they stay with the right driver whatever the
// order of the lines.
Element leave_tab(const app::App& app, const theme::UiPalette& p) {
    // Must come first: the lines below are reached by dereferencing this same value.
    if (!app.read(app.leave_balances))
        return empty_state("calendar", "Soldes de congés non chargés", "Actualisez (F5) pour afficher la période de congés.", p);
    // A reference, not a copy: the row builders keep using it after this function returns, so the
    // loaded balances must stay in place for as long as rows can be built.
    const auto& lines = app.read(app.leave_balances)->lines;
    // Only the rows near the view are built: a period may list tens of thousands of drivers.
    Element rows = lazy_list(lines.size(), std::nullopt, [&lines](std::size_t i) { return RowKey(lines[i].driverId.bytes); },
                             [a = &app, &lines, p](std::size_t i) {
        const app::App& app = *a;
        const LeaveLineDto& l = lines[i];
        // Looked up for each row as it is built; a driver without an entry has not been edited.
        auto edit = app.read(app.leave_balance_edits).find(l.driverId);
        // As the first edit pre-fills them: one decimal, or the digits it takes to read back as loaded.
        const bool typed = edit != app.read(app.leave_balance_edits).end();
        // Typed text wins over the loaded number and is shown as it stands, so a half-typed value
        // is not reformatted while the user is still entering it.
        const std::string entitled = typed ? edit->second.entitled : app::decimal_text(l.entitled, 1);
        const std::string carried = typed ? edit->second.carried_over : app::decimal_text(l.carriedOver, 1);
        // carried_over selects which of the driver's two figures the typed text goes to: false for
        // the entitlement, true for the carry-over.
        auto input = [&](std::string_view placeholder, const std::string& value, bool carried_over) {
            return container(text_field(placeholder, value)
                                 .size(11)
                                 .padding(Padding(4, 6))
                                 .style(theme::text_input_style(p))
                                 .on_input(app::leave_balance_field(l.driverId, carried_over)))
                .width(Fixed(78));
        };
        // A balance of exactly 0 counts as fine; only values below it take the danger colours. The
        // figure is the loaded one, so typing in the two fields does not alter it here.
        const bool negative = l.balance < 0;
        // The order and widths must follow the header below: a stretching name, then 78, 78, 60,
        // 60, 70 and 80.
        Row r = row(container(ui::text(l.driver).size(12).line_height(1.3f).color(p.text)).width(FillPortion(3)),
                    input("par défaut", entitled, false), input("0", carried, true),
                    cell(std::to_string(l.taken), 60, 12, p.text), cell(std::to_string(l.planned), 60, 12, p.info),
                    cell(std::to_string(l.pending), 70, 12, p.warning),
                    container(pill(payroll_one_decimal(l.balance) + " j", negative ? p.danger_soft : p.accent_soft,
                                   negative ? p.danger : p.accent))
                        .width(Fixed(80)))
                    .spacing(10)
                    .align_y(Alignment::Center)
                    .width(Fill);
        return row_card(std::move(r), Padding(6, 12), p);
    }).spacing(4).width(Fill);
    // The second figure counts drivers with an edit, not fields: changing both the entitlement and
    // the carry-over of one driver counts once.
    Row head = row(ui::text("Soldes de congés (" + std::to_string(lines.size()) + " conducteur(s) · " +
                        std::to_string(app.read(app.leave_balance_edits).size()) + " modif.)")
                       .size(12)
                       .color(p.text_muted)
                       .width(Fill),
                   button(ui::text("Enregistrer les soldes").size(11))
                       .on_press_maybe(confirm_press(app, app::SaveLeaveBalances{}, [&](Message m) {
                           // Quotes the number of edited drivers again, so the user can check the
                           // extent of the change before confirming.
                           return app::confirm_action(
                               "Enregistrer les soldes de congés modifiés ?",
                               "Les droits et reports modifiés (" + std::to_string(app.read(app.leave_balance_edits).size()) +
                                   " ligne(s)) seront appliqués en prépaie et dans l'espace conducteur.",
                               "Enregistrer les soldes", std::move(m));
                       }))
                       .padding(Padding(6, 12))
                       .style(theme::primary_button_style(p)))
                   .align_y(Alignment::Center)
                   .width(Fill);
    // The header stays outside the scrolling part, so the captions remain visible while the rows
    // move.
    Element table = column(table_header_row({{"Conducteur", FillPortion(3)},
                                             {"Droit (j)", Fixed(78)},
                                             {"Report (j)", Fixed(78)},
                                             {"Pris", Fixed(60)},
                                             {"Posés", Fixed(60)},
                                             {"Demandes", Fixed(70)},
                                             {"Solde", Fixed(80)}},
                                            p),
                           // Across a narrow window the rows' scroll bar lies past the visible
                           // edge: the chevrons at the top and bottom say there are more rows.
                           scrollable_column(std::move(rows), p).edge_cues(true).width(Fill).height(Fill))
                        .spacing(6)
                        .width(Fill)
                        .height(Fill);
    // 426 is the sum of the fixed columns, 78 + 78 + 60 + 60 + 70 + 80, and seven columns leave 6
    // gaps. The minimum is then 170 + 426 + 60 + 24 + 12 = 692. Adding or resizing a column means
    // updating both arguments.
    return column(std::move(head), wide_table(std::move(table), table_min_width(426, 6), p))
        .spacing(6)
        .width(Fill)
        .height(Fill);
}

// The loaded rules and the form are two separate states: the first decides whether the tab can be
// shown and supplies the meal windows, the second holds the text being edited.
Element rules_tab(const app::App& app, const theme::UiPalette& p) {
    if (!app.allowance_rules)
        return empty_state("settings", "Règles de primes non chargées",
                           "Actualisez (F5) pour afficher les paramètres d'accord d'entreprise.", p);
    const app::PayRulesForm& f = app.pay_rules_form;
    // Binds each input to its form field by key, so a key must name the same field as the value
    // passed beside it; a mismatch would show one rule and edit another.
    auto input = [&](std::string_view caption, std::string_view placeholder, const std::string& value, std::string key) {
        return captioned_input(caption, placeholder, value, app::field_text<app::PayrollRuleFieldChanged>(std::move(key)), p);
    };
    Column c = column().spacing(12).width(Fill);
    // The confirmation names the effect on payroll because these rules apply to the calculation
    // for everyone, not to a single driver.
    c.push(row(ui::text("Primes, indemnités et congés (accord d'entreprise)").size(15).color(p.text), horizontal_space(),
               button(ui::text("Enregistrer les règles").size(12))
                   .on_press_maybe(confirm_press(app, app::SavePayrollRules{}, [](Message m) {
                       return app::confirm_action(
                           "Enregistrer les règles de primes et congés ?",
                           "Les taux de majoration, indemnités et règles de décompte des congés seront appliqués au "
                           "calcul de la prépaie.",
                           "Enregistrer les règles", std::move(m));
                   }))
                   .padding(Padding(8, 14))
                   .style(theme::primary_button_style(p)))
               .align_y(Alignment::Center)
               .width(Fill));
    // Read from the loaded rules and shown as plain information; unlike the amounts below, the
    // meal windows have no input in this form.
    c.push(info_row("Plages repas midi / soir", meal_windows_text(*app.allowance_rules), p.text, p));
    c.push(field_line(input("Indemnité repas (€)", "montant en €", f.meal, "meal"),
                      input("Prime de coupure (€)", "montant en €", f.split, "split"),
                      input("Seuil d'amplitude (h)", "en heures", f.amp_h, "amp_h"),
                      input("Majoration amplitude (%)", "en %", f.amp_rate, "amp_rate")));
    c.push(field_line(input("Majoration dimanche (%)", "en %", f.sunday, "sunday"),
                      input("Majoration jour férié (%)", "en %", f.holiday, "holiday"),
                      input("Majoration nuit (%)", "en %", f.night, "night")));
    c.push(ui::text("RÈGLES DE DÉCOMPTE DES CONGÉS PAYÉS").size(11).color(p.accent));
    // "25" is only the placeholder of the input. It is not written to the form, so it is no proof
    // that an entitlement of 25 days has been set.
    c.push(row(input("Droit annuel par défaut (jours)", "25", f.leave_entitlement, "leave_entitlement"),
               checkbox("Décompter en jours ouvrables (samedi inclus)", f.count_saturdays)
                   .size(15)
                   .spacing(8)
                   .text_size(12)
                   .on_toggle(app::wrap<app::SetLeaveCountSaturdays>()))
               .spacing(16)
               .align_y(Alignment::End)
               .width(Fill));
    return container(scrollable_column(std::move(c), p).width(Fill).height(Fill))
        .padding(20)
        .width(Fill)
        .height(Fill)
        .style(theme::raised_card_style(p));
}

}  // namespace

// Sunday comes first and public holidays second, the order announced by the "Dim. / Fér." header;
// swapping them would mislabel both.
std::string sunday_holiday_cell(const PayrollLineDto& l) {
    return text::format_duration_hm(l.sundaySeconds) + " / " + text::format_duration_hm(l.holidaySeconds);
}

// Meals come first, then days with a split shift, as in the "Repas / Coup." header: 18 meals and 3
// split days give "18 / 3".
std::string meals_split_cell(const PayrollLineDto& l) {
    return std::to_string(l.meals) + " / " + std::to_string(l.splitDays);
}

// Joins the lunch window and the dinner window with a middle dot, each written as start, en dash,
// end. The windows are printed as given, without checking that a start comes before its end.
std::string meal_windows_text(const AllowanceRulesDto& r) {
    using text::format_hhmm;
    return format_hhmm(r.lunchStart) + "\u2013" + format_hhmm(r.lunchEnd) + "  \u00B7  " + format_hhmm(r.dinnerStart) +
           "\u2013" + format_hhmm(r.dinnerEnd);
}

// Serves both the monthly and the annual tab; only the data passed in differs. The row builders
// refer to the lines inside payroll, so the caller must pass an object that outlives the returned
// element, not a temporary.
Element payroll_month_table_view(const std::optional<PayrollDto>& payroll, const theme::UiPalette& p) {
    // Tells data that has not been loaded from a period without drivers: the latter passes this
    // test and shows the header above an empty list.
    if (!payroll) return empty_state("wallet", "Aucune donnée de prépaie", "Cliquez sur F5 pour recalculer la période.", p);
    const auto& lines = payroll->lines;
    // Keyed by driver id so that a row is tied to its driver rather than to its position, and
    // built on demand like the leave rows.
    Element rows = lazy_list(lines.size(), std::nullopt, [&lines](std::size_t i) { return RowKey(lines[i].driverId.bytes); },
                             [&lines, p](std::size_t i) {
        const PayrollLineDto& l = lines[i];
        // The name column stretches while the others are fixed, so it absorbs any change in the
        // window's width. Seven fixed cells follow and must match the header's widths in the same
        // order.
        Row r = row(column(ui::text(l.driver).size(12).line_height(1.3f).color(p.text),
                           ui::text(l.employeeNumber).size(10).line_height(1.3f).color(p.text_muted))
                        .width(FillPortion(3)),
                    cell(std::to_string(l.daysWorked), 60, 12, p.text),
                    cell(text::format_duration_hm(l.workSeconds), 85, 12, p.text),
                    cell(text::format_duration_hm(l.overtimeSeconds), 75, 12, l.overtimeSeconds > 0 ? p.warning : p.text_muted),
                    cell(sunday_holiday_cell(l), 95, 11, p.text_muted),
                    cell(text::format_duration_hm(l.nightSeconds), 70, 11, p.text_muted),
                    cell(meals_split_cell(l), 95, 11, p.text_muted),
                    cell(text::format_euros(l.allowanceAmount), 90, 12, p.accent))
                    .spacing(10)
                    .align_y(Alignment::Center)
                    .width(Fill);
        return row_card(std::move(r), Padding(8, 12), p);
    }).spacing(4).width(Fill);
    // Captions and widths mirror the cells built above; a column has to be added, moved or resized
    // in both places.
    Element table = column(table_header_row({{"Conducteur", FillPortion(3)},
                                             {"Jours", Fixed(60)},
                                             {"Travail", Fixed(85)},
                                             {"H. sup", Fixed(75)},
                                             {"Dim. / Fér.", Fixed(95)},
                                             {"Nuit", Fixed(70)},
                                             {"Repas / Coup.", Fixed(95)},
                                             {"Primes", Fixed(90)}},
                                            p),
                           // Across a narrow window the rows' scroll bar lies past the visible
                           // edge: the chevrons at the top and bottom say there are more rows.
                           scrollable_column(std::move(rows), p).edge_cues(true).width(Fill).height(Fill))
                        .spacing(6)
                        .width(Fill)
                        .height(Fill);
    // 60 + 85 + 75 + 95 + 70 + 95 + 90 = 570 for the fixed columns, with 7 gaps between eight
    // columns. The minimum is 170 + 570 + 70 + 24 + 12 = 846.
    return wide_table(std::move(table), table_min_width(570, 7), p);
}

Element payroll_screen_view(const app::App& app, const theme::UiPalette& p) {
    using app::PayrollTab;
    // tab_row below receives the current tab as the enum's numeric value, so these buttons must
    // stay in the order of the PayrollTab values, counted from 0, for the position to fit.
    Row tabs = row(payroll_tab_button("Prépaie du mois", PayrollTab::Month, app.payroll_tab, p),
                   payroll_tab_button("Compteurs annuels", PayrollTab::Year, app.payroll_tab, p),
                   payroll_tab_button("Soldes congés", PayrollTab::LeaveBalances, app.payroll_tab, p),
                   payroll_tab_button("Primes & règles", PayrollTab::Rules, app.payroll_tab, p))
                   .spacing(6);
    // The month arrows send the same messages as those of the invoice screen and read the same
    // period, so changing the month on one screen changes it on the other. They are shown on every
    // tab, including the annual one.
    Row bar = row(container(tab_row(std::move(tabs), static_cast<std::size_t>(app.payroll_tab), p)).width(Fill),
                  button(ui::text("◀").size(12)).padding(Padding(5, 9)).style(theme::secondary_button_style(p)).on_press(Message{app::PreviousMonth{}}),
                  ui::text(month_label(app.period_year, app.period_month)).size(13).color(p.text),
                  button(ui::text("▶").size(12)).padding(Padding(5, 9)).style(theme::secondary_button_style(p)).on_press(Message{app::NextMonth{}}),
                  action_button("file-text", "Export CSV", Message{app::ExportPayrollCsv{}}, false, p))
                  .spacing(6)
                  .align_y(Alignment::Center)
                  .width(Fill);
    // Month is the final else rather than a test of its own, so a tab value added to the enum
    // without a branch here would show the monthly table.
    Element content = app.payroll_tab == PayrollTab::LeaveBalances  ? leave_tab(app, p)
                      : app.payroll_tab == PayrollTab::Rules ? rules_tab(app, p)
                      : app.payroll_tab == PayrollTab::Year  ? payroll_month_table_view(app.read(app.payroll_year), p)
                                                             : payroll_month_table_view(app.read(app.payroll), p);
    return column(container(std::move(bar)).padding(Padding(8, 12)).width(Fill).style(theme::raised_card_style(p)),
                  std::move(content))
        .spacing(12)
        .padding(14)
        .width(Fill)
        .height(Fill);
}

}  // namespace melvora::views
