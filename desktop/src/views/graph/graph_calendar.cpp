// The "Calendrier 365 j" tab: the twelve months of the working year coloured by the regimes
// running each day, the key figures, the operating days per regime and month, the anomalies.
#include <map>

#include "app/message/graph.hpp"
#include "text/format.hpp"
#include "theme/styles.hpp"
#include "views/common/blocks.hpp"
#include "views/graph/graph_screen.hpp"

namespace melvora::views {

using namespace melvora::ui;
using app::Message;

namespace {

// Indexed from 0 while months are numbered from 1, so readers subtract one: month 8 is entry 7,
// "Août".
constexpr const char* kMonthNames[] = {"Janvier", "Février", "Mars",      "Avril",   "Mai",      "Juin",
                                       "Juillet", "Août",    "Septembre", "Octobre", "Novembre", "Décembre"};
constexpr const char* kMonthShort[] = {"Jan", "Fév", "Mar", "Avr", "Mai", "Jun",
                                       "Jul", "Aoû", "Sep", "Oct", "Nov", "Déc"};

// Reached by a 31-day month starting on a Saturday: 2 days in the first week leave 29, which need
// five more rows.
constexpr std::size_t kWeekRows = 6;  // the most weeks a month touches
// Shared by day buttons, blank cells and filler rows; month cards keep equal heights only if the
// three agree.
constexpr float kDayHeight = 22;

Element card(Element content, const theme::UiPalette& p, Padding padding) {
    return container(std::move(content)).padding(padding).width(Fill).style(theme::raised_card_style(p));
}

Element sunken(Element content, const theme::UiPalette& p, Padding padding) {
    return container(std::move(content)).padding(padding).width(Fill).style(theme::inset_panel_style(p));
}

// The arrows send the target year itself rather than a step: from 2025 they send 2024 and 2026.
// Changing year and running the audit are separate messages. The pills are the legend of
// calendar_day_look and must use the same palette pairs.
Element header(const app::App& app, const theme::UiPalette& p) {
    auto arrow = [&](const char* label, std::int32_t year) {
        return button(block_text(label, 12, p.text))
            .padding(Padding(5, 9))
            .style(theme::secondary_button_style(p))
            .on_press(Message{app::SetCalendarYear{year}});
    };
    return card(row(arrow("◀", app.period_year - 1),
                    block_text("Calendrier annuel " + std::to_string(app.period_year) + " (365 j)", 14, p.text),
                    arrow("▶", app.period_year + 1),
                    button(block_text("Calculer / Actualiser 365 j", 11, p.on_accent))
                        .padding(Padding(6, 11))
                        .style(theme::primary_button_style(p))
                        .on_press(Message{app::RunOfferAudit{}}),
                    horizontal_space(), pill("1 régime (OK)", p.accent_soft, p.accent),
                    pill("2+ régimes (chevauch.)", p.warning_soft, p.warning),
                    pill("0 régime (trou)", p.danger_soft, p.danger), pill("F = Férié FR", p.info_soft, p.info))
                    .spacing(8)
                    .width(Fill)
                    .align_y(Alignment::Center),
                p, Padding(8, 12));
}

// Colours follow the figures: a gap is a danger, an overlap only a warning, and trips left to
// handle are merely informative.
Element key_figures(const OfferAuditReportDto& r, const theme::UiPalette& p) {
    // The card shows two counts but has one colour, so it turns to the accent only when both are
    // zero.
    const bool both_zero = r.ungroupedTrips == 0 && r.undutiedTrips == 0;
    return row(kpi_card("Jours couverts", std::to_string(r.coveredDays) + "/" + std::to_string(r.totalDays),
                        r.isClean ? "0 incohérence détectée"
                                  : std::to_string(r.totalInconsistencies) + " point(s) d'attention",
                        r.isClean ? p.accent : p.warning, "calendar", p),
               kpi_card("Trous de desserte", std::to_string(r.gapDays), "Jours sans aucun régime actif",
                        r.gapDays != 0 ? p.danger : p.accent, "alert", p),
               kpi_card("Chevauchements", std::to_string(r.overlapDays), "Jours avec 2+ régimes simultanés (ex. PS + VS)",
                        r.overlapDays != 0 ? p.warning : p.accent, "repeat", p),
               kpi_card("Courses à traiter", std::to_string(r.ungroupedTrips) + " / " + std::to_string(r.undutiedTrips),
                        "Non voiturées / non habillées", both_zero ? p.accent : p.info, "bus", p))
        .spacing(10)
        .width(Fill);
}

ui::Button::StyleFn day_style(Color background, Color text, bool working) {
    // Captures by copy because the toolkit calls the closure when it draws, after day_style has
    // returned.
    return [=](const ui::Theme&, ui::Button::Status st) {
        ui::Button::Style s;
        s.background = background;
        s.text_color = text;
        // The working day keeps the 1.2 outline permanently; other days get it only under the
        // pointer. The outline takes the text colour, so it suits whichever background was chosen.
        s.border = {text, working || st == ui::Button::Status::Hovered ? 1.2f : 0.0f, 4};
        return s;
    };
}

// `month` runs from 1 to 12. `days` may lack dates, and a missing one is passed on as a null
// pointer, which calendar_day_look draws as a gap.
Element month_card(std::int32_t year, int month, const std::map<Date, const CalendarCoverageDayDto*>& days,
                   const Date& working, const theme::UiPalette& p) {
    Column c = column(block_text(kMonthNames[month - 1], 12, p.text)).spacing(3).width(Fill);
    static const char* const kLetters[] = {"L", "M", "C", "J", "V", "S", "D"};
    Row head = row().spacing(2).width(Fill);
    for (const char* l : kLetters) head.push(container(block_text(l, 9, p.text_faint)).width(Fill).align_x(Alignment::Center));
    c.push(std::move(head));
    const auto weeks = month_weeks(year, month);
    for (const auto& week : weeks) {
        Row r = row().spacing(2).width(Fill);
        for (int d : week) {
            // Zero marks a cell before the first or after the last day of the month. The blank has
            // the size of a day button, which keeps the weekday columns aligned.
            if (d == 0) {
                r.push(space(Fill, Fixed(kDayHeight)));
                continue;
            }
            // The fallback only serves a date that from_ymd refuses; such a cell would stand for
            // the working day.
            const Date date = Date::from_ymd(year, month, d).value_or(working);
            auto it = days.find(date);
            const DayCellLook look = calendar_day_look(date, it == days.end() ? nullptr : it->second, working, p);
            // Clicking sends the date whatever its state, so a day without any regime can be
            // opened too.
            r.push(button(container(block_text(look.label, 10, look.text)).align_x(Alignment::Center).width(Fill))
                       .width(Fill)
                       .height(Fixed(kDayHeight))
                       .padding(Padding(3, 0))
                       .style(day_style(look.background, look.text, date == working))
                       .on_press(Message{app::CalendarDayClicked{date}}));
        }
        c.push(std::move(r));
    }
    // Every month as tall as one of six weeks, so that the cards of a row line up.
    for (std::size_t k = weeks.size(); k < kWeekRows; ++k) c.push(space(Fill, Fixed(kDayHeight)));
    return card(std::move(c), p, Padding(10));
}

Element year_grid(const app::App& app, const OfferAuditReportDto& r, const theme::UiPalette& p) {
    // Holds pointers into r.coverage, not copies, so it must not outlive the report; it is used
    // only while the grid is built.
    std::map<Date, const CalendarCoverageDayDto*> days;
    // Entries without a date are skipped. If a date occurs twice, the later entry replaces the
    // earlier one.
    for (const CalendarCoverageDayDto& c : r.coverage)
        if (c.date) days[*c.date] = &c;
    Column grid = column().spacing(10).width(Fill);
    for (int q = 0; q < 4; ++q) {
        Row months = row().spacing(10).width(Fill);
        // Four rows of three months: q = 2 and k = 1 give 3 * 2 + 1 + 1 = 8, August.
        for (int k = 0; k < 3; ++k) months.push(month_card(app.period_year, 3 * q + k + 1, days, app.selected_date, p));
        grid.push(std::move(months));
    }
    return grid;
}

Element monthly_table(const OfferAuditReportDto& r, const theme::UiPalette& p) {
    Column c = column(block_text("JOURS DE CIRCULATION PAR RÉGIME ET PAR MOIS", 11, p.accent)).spacing(4).width(Fill);
    // The widths here (a share of 3, twelve times 36, then 52) and the side padding of 8 are
    // repeated in the lines below. Change them together or the headings no longer stand over their
    // columns.
    Row head = row(container(block_text("Régime", 11, p.text_faint)).width(FillPortion(3))).spacing(4).width(Fill);
    for (const char* m : kMonthShort) head.push(container(block_text(m, 10, p.text_faint)).width(Fixed(36)));
    head.push(container(block_text("Total", 11, p.accent)).width(Fixed(52)));
    c.push(container(std::move(head)).padding(Padding(0, 8)).width(Fill));
    for (const PatternMonthlyCountDto& m : r.monthlyCounts) {
        Row line = row(container(block_text(m.name + " (" + m.code + ")", 11, p.text)).width(FillPortion(3)))
                       .spacing(4)
                       .width(Fill);
        for (std::size_t k = 0; k < 12; ++k) {
            // The size is tested before the entry is read, so a regime with fewer than twelve
            // months is accepted. Missing months and months with zero days both show a dot.
            const bool shown = k < m.monthlyDays.size() && m.monthlyDays[k] > 0;
            line.push(container(block_text(shown ? std::to_string(m.monthlyDays[k]) : "·", 11,
                                           shown ? p.text_muted : p.text_faint))
                          .width(Fixed(36)));
        }
        line.push(container(block_text(std::to_string(m.totalDays) + " j", 11, p.accent)).width(Fixed(52)));
        c.push(sunken(std::move(line), p, Padding(4, 8)));
    }
    return card(std::move(c), p, Padding(12));
}

// The heading counts the full list, but at most 20 issues are drawn: with 25 the title says 25 and
// the last five have no line.
Element anomalies(const OfferAuditReportDto& r, const theme::UiPalette& p) {
    Column c = column(block_text("ANOMALIES DÉTECTÉES (" + std::to_string(r.issues.size()) + ")", 11, p.warning))
                   .spacing(4)
                   .width(Fill);
    for (std::size_t i = 0; i < r.issues.size() && i < 20; ++i) {
        const OfferAuditIssueDto& issue = r.issues[i];
        // Only the exact severity "Error" is drawn in the danger colour; any other value is
        // treated as a warning.
        Row line = row(column(block_text(issue.title, 12, issue.severity == "Error" ? p.danger : p.warning),
                              block_text(issue.detail, 11, p.text_muted))
                           .spacing(2)
                           .width(Fill))
                       .spacing(8)
                       .width(Fill)
                       .align_y(Alignment::Center);
        // An issue without a sample date has no day to open and so gets no button.
        if (issue.sampleDate) {
            const Date d = *issue.sampleDate;
            // Keeps the first five characters, day and month, for the label; the message still
            // carries the full date.
            const std::string dm = text::format_date_dmy(d).substr(0, 5);
            line.push(button(block_text("Voir " + dm, 10, p.text))
                          .padding(Padding(4, 8))
                          .style(theme::secondary_button_style(p))
                          .on_press(Message{app::CalendarDayClicked{d}}));
        }
        c.push(sunken(std::move(line), p, Padding(6, 10)));
    }
    return card(std::move(c), p, Padding(12));
}

}  // namespace

// Lays a month out in rows of seven cells, 0 meaning blank. With a first day in column 5, the
// first row ends with 1 and 2, and 3 opens the next.
std::vector<std::array<int, 7>> month_weeks(std::int32_t year, int month) {
    // A year and month that from_ymd refuses still yield a grid, of 30 days placed from the
    // weekday of a default Date.
    const int length = Date::from_ymd(year, month, 1) ? days_in_month(year, month) : 30;
    const Date first = Date::from_ymd(year, month, 1).value_or(Date{});
    int column = text::weekday_index(first);
    std::vector<std::array<int, 7>> weeks(1, std::array<int, 7>{});
    for (int d = 1; d <= length; ++d) {
        // The new row is opened just before a day needs it, not when the previous one fills up. A
        // 28-day month starting in column 0 thus gives exactly four rows, with no empty fifth.
        if (column == 7) {
            weeks.push_back({});
            column = 0;
        }
        weeks.back()[static_cast<std::size_t>(column++)] = d;
    }
    return weeks;
}

// The first matching test decides the colours, so the order is a priority: working day, gap,
// overlap, holiday, ordinary day. The "F" is kept whichever colour wins: a holiday on the 14th
// with two regimes reads "14F" in the warning colours.
DayCellLook calendar_day_look(const Date& day, const CalendarCoverageDayDto* coverage, const Date& working,
                              const theme::UiPalette& p) {
    const std::string n = std::to_string(day.day);
    const bool holiday = coverage && coverage->isHoliday;
    const std::string marked = holiday ? n + "F" : n;
    // Tested before the coverage pointer, so the working day stands out even when the report does
    // not contain it.
    if (day == working) return {p.accent, p.on_accent, marked};
    // A day absent from the report looks like one with no active regime. Without coverage the
    // holiday flag is unknown, hence the plain number.
    if (!coverage) return {p.danger_soft, p.danger, n};
    if (coverage->activePatternCount == 0) return {p.danger_soft, p.danger, marked};
    if (coverage->activePatternCount >= 2) return {p.warning_soft, p.warning, marked};
    // Reached only with coverage present and a count that is neither zero nor above one.
    if (holiday) return {p.info_soft, p.info, marked};
    return {p.accent_soft, p.accent, n};
}

Element calendar_365_tab_view(const app::App& app, const theme::UiPalette& p) {
    // The header is added before the report is looked at, because its button is what starts the
    // first calculation.
    Column page = column(header(app, p)).spacing(10).width(Fill).height(Fill);
    // Without a report the page ends with the invitation to calculate; the dereference below
    // relies on this early return.
    if (!app.read(app.offer_audit)) {
        page.push(empty_state("calendar", "Calendrier 365 jours non encore calculé",
                              "Cliquez sur « Calculer / Actualiser 365 j » pour visualiser la couverture annuelle PS / VS / "
                              "Fériés et détecter tout trou ou chevauchement.",
                              p));
        return page;
    }
    const OfferAuditReportDto& r = *app.read(app.offer_audit);
    Column body = column(key_figures(r, p), year_grid(app, r, p)).spacing(12).width(Fill);
    // The table and the anomalies are left out when their lists are empty, so no bare heading
    // appears.
    if (!r.monthlyCounts.empty()) body.push(monthly_table(r, p));
    if (!r.issues.empty()) body.push(anomalies(r, p));
    // Only the body scrolls; the year arrows and the legend stay in view above it.
    page.push(scrollable_column(std::move(body), p).height(Fill));
    return page;
}

}  // namespace melvora::views
