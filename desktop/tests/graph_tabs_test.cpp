// The design panel's lists, generator and regime editor, the 365-day calendar and the costing
// tab, built headless.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/message/graph.hpp"
#include "app/message/results.hpp"
#include "app/state/graph_state.hpp"
#include "test_ids.hpp"
#include "theme/palette.hpp"
#include "ui/testing/view_tester.hpp"
#include "views/graph/graph_design.hpp"
#include "views/graph/graph_screen.hpp"

namespace melvora::views {
namespace {

using app::Message;
using ui::testing::ViewTester;

const theme::UiPalette kTabsDark = theme::dark_palette();
constexpr ui::Size kTabsPanel{460, 2600};
// The narrow no-break space that groups the thousands in the euro amounts, so "360 000,00 €" is
// matched with this character; an ordinary space in the expected text would not be found.
const std::string nnbsp = "\u202F";

// The same number gives the same id at every call, so a test names a route or regime by its number
// and rebuilds the id to compare it.
Uuid tabs_id(int n) { return app::test::numbered_uuid(n, 0x40); }

// An app holding a line graph with two routes, two regimes and three empty trips. The order of the
// regimes matters: with none picked, the panel falls back on the first, here the one coded "LAV".
app::App design_app() {
    app::App a;
    TimeDistanceGraphDto g;
    g.line.shortName = "12";
    GraphRouteDto out, back;
    out.id = tabs_id(60);
    back.id = tabs_id(61);
    out.name = "Gare → Campus";
    // The length of this list is what the route's row counts, hence "(12 arrêts)"; the indexes
    // themselves stay zero.
    out.axisIndexes.resize(12);
    back.name = "Campus → Gare";
    // Direction 1 puts "Retour" in front of the route's name; the other route keeps its default
    // direction and reads "Aller".
    back.direction = 1;
    back.axisIndexes.resize(3);
    g.routes = {out, back};
    ServicePatternDto coded, named;
    coded.id = tabs_id(70);
    coded.code = "LAV";
    // The two regimes write their days in different forms: one keyword here, shown as "Lun – Ven",
    // and a list of English day names below, shown as "M, V".
    coded.weekdays = "mondaytofriday";
    coded.tripCount = 40;
    named.id = tabs_id(71);
    named.code = "S";
    named.name = "Samedis";
    named.weekdays = "Tuesday, Friday";
    g.patterns = std::vector<ServicePatternDto>{coded, named};
    g.trips.resize(3);
    a.line_graph = g;
    a.settings.graphRightOpen = true;
    return a;
}

// A press returns the messages the button emits without running any update, so the app stays as it
// was and a changed app needs a new ViewTester to be seen.
std::vector<Message> tabs_press(ViewTester& t, std::string_view label) { return ViewTester::of<Message>(t.press_button(label)); }

// Gives the message when the press emitted exactly one and it is a T. No message, two messages or
// one of another type all give nullopt, so the check covers the count as well as the kind.
template <class T>
std::optional<T> tabs_only(const std::vector<Message>& ms) {
    if (ms.size() != 1 || !ms[0].get_if<T>()) return std::nullopt;
    return *ms[0].get_if<T>();
}

bool tabs_shows(const ViewTester& t, std::string_view s) { return t.find_text(s).has_value(); }

TEST(DesignPanel, RouteAndRegimeRows) {
    app::App a = design_app();
    ViewTester t(graph_side_panel(a, kTabsDark), kTabsPanel);
    EXPECT_TRUE(tabs_shows(t, "3 course(s) affichée(s) ce jour"));
    EXPECT_TRUE(tabs_shows(t, "Aller · Gare → Campus (12 arrêts)"));
    EXPECT_TRUE(tabs_shows(t, "Retour · Campus → Gare (3 arrêts)"));
    EXPECT_TRUE(tabs_shows(t, "LAV (Lun – Ven) · 40 c."));
    // This regime was given a name, which is shown in place of its code, and no trip count, which
    // reads as 0.
    EXPECT_TRUE(tabs_shows(t, "Samedis (M, V) · 0 c."));
    EXPECT_EQ(tabs_only<app::SelectGeneratorRoute>(tabs_press(t, "Retour · Campus → Gare (3 arrêts)"))->id, tabs_id(61));
    EXPECT_EQ(tabs_only<app::SelectGeneratorPattern>(tabs_press(t, "Samedis (M, V) · 0 c."))->id, tabs_id(71));
    EXPECT_EQ(tabs_only<app::SelectDirectionTrips>(tabs_press(t, "Sél. Retour"))->direction, 1);

    // The selected regime alone carries the actions, named by its code when it has no name.
    auto del = tabs_only<app::AskConfirm>(tabs_press(t, "Suppr."));
    // The presses above changed nothing in the app, so no regime is picked and the actions are
    // those of the first, "LAV".
    ASSERT_TRUE(del);
    EXPECT_EQ(del->request.title, "Supprimer le régime « LAV » ?");
    EXPECT_EQ(del->request.body, "Le régime « LAV » et ses 40 course(s) associée(s) seront supprimés.");
    EXPECT_TRUE(del->request.danger);
    auto extend = tabs_only<app::AskConfirm>(tabs_press(t, "+1 an"));
    ASSERT_TRUE(extend);
    EXPECT_EQ(extend->request.title, "Prolonger « LAV » d'un an ?");
    EXPECT_FALSE(extend->request.danger);
    EXPECT_EQ(tabs_only<app::EditRegime>(tabs_press(t, "Éditer"))->id, tabs_id(70));

    a.generator_pattern = tabs_id(71);
    a.edit(a.regime_form).editing = tabs_id(71);
    ViewTester second(graph_side_panel(a, kTabsDark), kTabsPanel);
    // The button's text changes while its regime is the one open in the form, which is why the
    // lookup by the usual text fails on the next line.
    EXPECT_TRUE(second.find("button", "Édition…"));
    EXPECT_FALSE(second.find("button", "Éditer"));
    // The picked regime keeps its actions when a reload lists it elsewhere.
    std::swap((*a.line_graph->patterns)[0], (*a.line_graph->patterns)[1]);
    // The swap puts "Samedis" at index 0 and "LAV" at index 1. A pick remembered by position would
    // now name "LAV"; one remembered by id still names "Samedis".
    ViewTester reordered(graph_side_panel(a, kTabsDark), kTabsPanel);
    EXPECT_EQ(tabs_only<app::AskConfirm>(tabs_press(reordered, "Suppr."))->request.title, "Supprimer le régime « Samedis » ?");
    // A regime the graph no longer lists gives way to the first.
    a.generator_pattern = tabs_id(79);
    ViewTester gone(graph_side_panel(a, kTabsDark), kTabsPanel);
    // "Samedis" is expected because the swap above made it the first regime, not because it was
    // picked before.
    EXPECT_EQ(tabs_only<app::AskConfirm>(tabs_press(gone, "Suppr."))->request.title, "Supprimer le régime « Samedis » ?");
    a.line_graph->patterns->clear();
    ViewTester none(graph_side_panel(a, kTabsDark), kTabsPanel);
    EXPECT_FALSE(none.find("button", "Suppr."));

    a.line_graph->patterns.reset();
    // An absent list is a different state from the empty one above; the section must still be
    // built with its heading.
    ViewTester bare(graph_side_panel(a, kTabsDark), kTabsPanel);
    EXPECT_TRUE(tabs_shows(bare, "RÉGIME DE CIRCULATION"));
}

TEST(DesignPanel, GeneratorAndRegimeEditor) {
    app::App a = design_app();
    a.edit(a.trip_preview).resize(2);
    ViewTester t(graph_side_panel(a, kTabsDark), kTabsPanel);
    EXPECT_TRUE(tabs_shows(t, "Aperçu : 2 course(s) simulée(s)"));
    EXPECT_TRUE(tabs_only<app::ClearTripPreview>(tabs_press(t, "Effacer")));
    EXPECT_TRUE(tabs_only<app::GenerateTrips>(tabs_press(t, "Générer les courses")));
    EXPECT_TRUE(tabs_only<app::PreviewTrips>(tabs_press(t, "Aperçu")));
    EXPECT_TRUE(tabs_shows(t, "NOUVEAU RÉGIME (L M C J V S D)"));
    EXPECT_TRUE(tabs_only<app::SaveRegime>(tabs_press(t, "+ Créer le régime")));
    EXPECT_EQ(tabs_only<app::ExcludeSchoolHolidays>(tabs_press(t, "Excl. Z.B"))->text, "B");
    EXPECT_EQ(tabs_only<app::PrefillSchoolHolidayRegime>(tabs_press(t, "VS Zone C"))->text, "C");
    // Days count from 0 on Monday, so the "S" of L M C J V S D is 5.
    EXPECT_EQ(tabs_only<app::ToggleRegimeWeekday>(tabs_press(t, "S"))->day, 5u);
    EXPECT_TRUE(tabs_only<app::AddFrenchHolidays>(tabs_press(t, "+ Fériés FR")));

    // A regime's save out greys its own form's button only: a new regime can still be created.
    a.replies.writes[app::SaveRegime{tabs_id(70)}.op().text()] = 1;
    {
        ViewTester creating(graph_side_panel(a, kTabsDark), kTabsPanel);
        // With no regime being edited, the form's save carries no id and so has another key than
        // the write marked as out, which was for regime 70.
        EXPECT_TRUE(tabs_only<app::SaveRegime>(tabs_press(creating, "+ Créer le régime")));
    }
    a.edit(a.regime_form).editing = tabs_id(70);
    ViewTester editing(graph_side_panel(a, kTabsDark), kTabsPanel);
    EXPECT_TRUE(tabs_shows(editing, "MODIFIER LE RÉGIME (L M C J V S D)"));
    const auto save = editing.find("button", "Enregistrer le régime");
    ASSERT_TRUE(save);
    // Now the form edits regime 70, whose save key is the one marked as out, so the button is
    // there but disabled.
    EXPECT_FALSE(save->enabled);
    EXPECT_TRUE(tabs_only<app::CancelRegimeEdit>(tabs_press(editing, "Annuler")));

    EXPECT_EQ(shown_weekday_preset("Monday, Wednesday"), 0u);
    // The day names are read whatever their case.
    EXPECT_EQ(shown_weekday_preset("saturday, SUNDAY"), 5u);
    EXPECT_EQ(shown_weekday_preset("All"), 6u);
}

// A month is a list of weeks of seven cells from Monday to Sunday, with 0 in the cells that fall
// outside the month.
TEST(Calendar, MonthGrids) {
    const auto feb = month_weeks(2027, 2);  // 28 days from a Monday
    ASSERT_EQ(feb.size(), 4u);
    EXPECT_EQ(feb[0][0], 1);
    EXPECT_EQ(feb[3][6], 28);
    const auto march = month_weeks(2026, 3);  // 31 days from a Sunday
    // Six empty cells before Sunday the 1st plus 31 days make 37 cells, which spills into a sixth
    // week; day 31 is at index 36, that is row 5, column 1.
    ASSERT_EQ(march.size(), 6u);
    EXPECT_EQ(std::count(march[0].begin(), march[0].end(), 0), 6);
    EXPECT_EQ(march[0][6], 1);
    EXPECT_EQ(march[5][1], 31);
    // February 2028 is a leap month starting on a Tuesday: day 29 sits at index 29, row 4, column
    // 1.
    EXPECT_EQ(month_weeks(2028, 2).back()[1], 29);
}

// Fixes which background wins when several apply: the working day first, then no coverage (even on
// a holiday), then two regimes at once, then a holiday, and last the plain covered day. A holiday
// adds "F" to the number whatever the background.
TEST(Calendar, DayCellPrecedence) {
    const Date working{2026, 5, 1};
    auto cover = [](std::int32_t n, bool holiday) {
        CalendarCoverageDayDto c;
        c.activePatternCount = n;
        c.isHoliday = holiday;
        return c;
    };
    const auto holiday_one = cover(1, true), none = cover(0, true), two = cover(2, false), one = cover(1, false);
    struct Case {
        Date day;
        // Null stands for a day the report says nothing about; it looks the same as a day with
        // zero regimes.
        const CalendarCoverageDayDto* c;
        ui::Color bg;
        const char* label;
    } cases[] = {
        {working, &holiday_one, kTabsDark.accent, "1F"},
        {Date{2026, 5, 2}, nullptr, kTabsDark.danger_soft, "2"},
        {Date{2026, 5, 3}, &none, kTabsDark.danger_soft, "3F"},
        {Date{2026, 5, 4}, &two, kTabsDark.warning_soft, "4"},
        {Date{2026, 5, 8}, &holiday_one, kTabsDark.info_soft, "8F"},
        {Date{2026, 5, 9}, &one, kTabsDark.accent_soft, "9"},
    };
    for (const auto& c : cases) {
        const DayCellLook look = calendar_day_look(c.day, c.c, working, kTabsDark);
        EXPECT_EQ(look.background, c.bg) << c.label;
        EXPECT_EQ(look.label, c.label);
    }
}

TEST(Calendar, TabWithAndWithoutReport) {
    app::App a;
    // The calendar takes its year from the period entered here, so the arrows below lead to 2025
    // and 2027.
    a.enter_month(2026, a.period_month);
    a.enter_day(Date{2026, 3, 10});
    {
        ViewTester t(calendar_365_tab_view(a, kTabsDark), {1400, 900});
        EXPECT_TRUE(tabs_shows(t, "Calendrier annuel 2026 (365 j)"));
        EXPECT_TRUE(tabs_shows(t, "Calendrier 365 jours non encore calculé"));
        EXPECT_EQ(tabs_only<app::SetCalendarYear>(tabs_press(t, "◀"))->year, 2025);
        EXPECT_EQ(tabs_only<app::SetCalendarYear>(tabs_press(t, "▶"))->year, 2027);
    }
    OfferAuditReportDto r;
    r.totalDays = 365;
    r.coveredDays = 300;
    // The flag and the count disagree on purpose: the headline follows the flag and reads "0
    // incohérence détectée" despite the 3 given next.
    r.isClean = true;
    r.totalInconsistencies = 3;
    // One for each number from 0 to 24. The heading counts all 25 while the list stops after
    // twenty, so "Trou 19" is the last one shown.
    for (int i = 0; i < 25; ++i) {
        OfferAuditIssueDto issue;
        issue.title = "Trou " + std::to_string(i);
        issue.severity = i == 0 ? "Error" : "Warning";
        // The button leading to a day is looked up for this issue, the one given a date: 7 April
        // becomes "Voir 07/04".
        if (i == 0) issue.sampleDate = Date{2026, 4, 7};
        r.issues.push_back(issue);
    }
    PatternMonthlyCountDto m;
    m.name = "Semaine";
    m.code = "LAV";
    // Shorter than a year, with a zero and a negative count, to check that the row is still built;
    // its total comes from the separate total field.
    m.monthlyDays = {21, 0, -1};
    m.totalDays = 21;
    r.monthlyCounts = {m};
    a.put(a.offer_audit, r);
    ViewTester t(calendar_365_tab_view(a, kTabsDark), {1400, 4000});
    EXPECT_TRUE(tabs_shows(t, "300/365"));
    EXPECT_TRUE(tabs_shows(t, "0 incohérence détectée"));
    EXPECT_TRUE(tabs_shows(t, "0 / 0"));
    EXPECT_TRUE(tabs_shows(t, "ANOMALIES DÉTECTÉES (25)"));
    EXPECT_TRUE(tabs_shows(t, "Trou 19"));
    EXPECT_FALSE(tabs_shows(t, "Trou 20"));
    EXPECT_TRUE(tabs_shows(t, "Semaine (LAV)"));
    EXPECT_TRUE(tabs_shows(t, "21 j"));
    EXPECT_EQ(tabs_only<app::CalendarDayClicked>(tabs_press(t, "Voir 07/04"))->date, (Date{2026, 4, 7}));
    EXPECT_TRUE(tabs_shows(t, "Février"));
}

// Every month card is as tall as a month of six weeks: a row of three lines up, March 2026 (six
// weeks) beside February (four) included, at the width the minimum window leaves.
TEST(Calendar, MonthCardsOfARowLineUp) {
    app::App a;
    a.enter_month(2026, a.period_month);
    a.enter_day(Date{2026, 3, 10});
    a.put(a.offer_audit, OfferAuditReportDto{});
    ViewTester t(calendar_365_tab_view(a, kTabsDark), {660, 3000});
    static const char* const kMonths[] = {"Janvier", "Février", "Mars",      "Avril",   "Mai",      "Juin",
                                          "Juillet", "Août",    "Septembre", "Octobre", "Novembre", "Décembre"};
    std::vector<ui::Rect> cards;
    for (const char* m : kMonths) {
        const auto all = t.find_all("container");
        // A card is recognised by its joined text, the month's name followed by the weekday
        // letters, so a change of that header row breaks this lookup before any height is
        // compared.
        const auto card = std::find_if(all.begin(), all.end(), [&](const ui::testing::Found& f) {
            return f.text.starts_with(std::string(m) + " L M C J V S D");
        });
        ASSERT_NE(card, all.end()) << m;
        cards.push_back(card->bounds);
    }
    for (std::size_t k = 0; k < cards.size(); ++k) {
        EXPECT_FLOAT_EQ(cards[k].height, cards[0].height) << kMonths[k];
        // Three cards make a row, and k - k % 3 is the first of the row: August (7) is compared
        // with July (6).
        EXPECT_FLOAT_EQ(cards[k].y, cards[k - k % 3].y) << kMonths[k];
        // From the second row on, a card must start below the bottom of the one above it, so that
        // equal heights are not reached by overlapping.
        if (k >= 3) {
            EXPECT_GT(cards[k].y, cards[k - 3].bottom()) << kMonths[k];
        }
    }
}

TEST(Costing, TabFigures) {
    app::App a;
    a.enter_month(2027, a.period_month);
    {
        ViewTester t(costing_tab_view(a, kTabsDark), {1400, 2000});
        EXPECT_TRUE(tabs_shows(t, "Chiffrage offre annuel AOM / DSP (2027)"));
        EXPECT_TRUE(tabs_shows(t, "Base 300 j/an couverts"));
        // With nothing loaded there is no distance or time to divide by, and both unit costs must
        // read 0.00 rather than inf or nan.
        EXPECT_TRUE(tabs_shows(t, "0.00 €/km"));
        EXPECT_TRUE(tabs_shows(t, "Coût horaire : 0.00 €/h comm."));
        EXPECT_TRUE(tabs_shows(t, "0 véh. PVR · 0 voit. · 0 serv."));
        // The 300 days of the base spread over twelve months.
        EXPECT_TRUE(tabs_shows(t, "25 j"));
        EXPECT_TRUE(tabs_only<app::LoadCostingData>(tabs_press(t, "Charger 365 j + Voitures + Services")));
        EXPECT_TRUE(tabs_only<app::ExportCostingCsv>(tabs_press(t, "Exporter Chiffrage Excel (CSV)")));
        // The field is found by the value it shows, 24000, the yearly cost of a vehicle; the
        // message names the field by its key.
        EXPECT_EQ(tabs_only<app::CostingFieldChanged>(ViewTester::of<Message>(t.type_into("24000", "9")))->key, "veh_year");
    }
    BlockBoardDto board;
    // Fewer vehicles at peak than blocks: the figures below follow the 15 blocks, so the fleet
    // costs 15 × 24 000 = 360 000 € a year, or 30 000 € a month.
    board.peakVehicles = 12;
    board.blocks.resize(15);
    a.put(a.graph_screen->costing_blocks, board);
    a.block_board = BlockBoardDto{};  // the blocks screen's own board counts for nothing here
    ViewTester t(costing_tab_view(a, kTabsDark), {1400, 2000});
    EXPECT_TRUE(tabs_shows(t, "Parc fixe : 360" + nnbsp + "000,00 €"));
    EXPECT_TRUE(tabs_shows(t, "15 véh. PVR · 15 voit. · 0 serv."));
    EXPECT_TRUE(tabs_shows(t, "30" + nnbsp + "000,00 €"));  // a twelfth of the fleet in every month
}

}  // namespace
}  // namespace melvora::views
